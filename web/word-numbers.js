/* WordNumbers: one number in one of Word's numbering formats ("1st", "One", "First", "一",
   "iv", "C", "07"), as the Word reader writes list numbers, and the CSS counter style that
   draws the format on the page. Heading numbers in the page, the outline and the PDF all
   come from here, so a format reads the same in each. */
(function (root) {
  'use strict';

  const MAX_ROMAN = 100000, MAX_LETTERS = 2600, MAX_WORDS = 999999, MAX_CHINESE = 99999;

  function roman(n) {
    const pairs = [[1000, 'm'], [900, 'cm'], [500, 'd'], [400, 'cd'], [100, 'c'], [90, 'xc'], [50, 'l'], [40, 'xl'], [10, 'x'], [9, 'ix'], [5, 'v'], [4, 'iv'], [1, 'i']];
    let v = n, out = '';
    for (const [k, t] of pairs) while (v >= k) { out += t; v -= k; }
    return out;
  }

  function letters(n, first) {
    if (n <= 0) return '';
    if (n > MAX_LETTERS) return String(n);
    return String.fromCharCode(first.charCodeAt(0) + (n - 1) % 26).repeat(Math.floor((n - 1) / 26) + 1);
  }

  function ordinalSuffix(n) {
    if (n % 100 >= 11 && n % 100 <= 13) return 'th';
    return { 1: 'st', 2: 'nd', 3: 'rd' }[n % 10] || 'th';
  }

  const ONES = ['', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine', 'ten', 'eleven', 'twelve',
    'thirteen', 'fourteen', 'fifteen', 'sixteen', 'seventeen', 'eighteen', 'nineteen'];
  const TENS = ['', '', 'twenty', 'thirty', 'forty', 'fifty', 'sixty', 'seventy', 'eighty', 'ninety'];

  function belowThousand(v) {
    let out = '';
    if (v >= 100) { out += ONES[Math.floor(v / 100)] + ' hundred'; v %= 100; if (v) out += ' '; }
    if (v >= 20) out += TENS[Math.floor(v / 10)] + (v % 10 ? '-' + ONES[v % 10] : '');
    else if (v) out += ONES[v];
    return out;
  }

  function englishWords(n) {
    let out = '';
    if (n >= 1000) { out = belowThousand(Math.floor(n / 1000)) + ' thousand'; if (n % 1000) out += ' '; }
    return out + belowThousand(n % 1000);
  }

  function ordinalWords(words) {
    const irregular = [['one', 'first'], ['two', 'second'], ['three', 'third'], ['five', 'fifth'], ['eight', 'eighth'], ['nine', 'ninth'], ['twelve', 'twelfth']];
    for (const [plain, ord] of irregular) if (words.endsWith(plain)) return words.slice(0, words.length - plain.length) + ord;
    if (words.endsWith('y')) return words.slice(0, -1) + 'ieth';
    return words + 'th';
  }

  // Chinese counting numerals below 100,000: 十一, 二十, 一百零一, 一万.
  function chineseCounting(n) {
    const digits = ['零', '一', '二', '三', '四', '五', '六', '七', '八', '九'];
    const units = ['', '十', '百', '千', '万'];
    if (n >= 10 && n < 20) return '十' + (n > 10 ? digits[n - 10] : '');
    const s = String(n);
    let out = '', zero = false;
    for (let i = 0; i < s.length; i++) {
      const d = Number(s[i]);
      if (d === 0) { zero = true; continue; }
      if (zero && out) out += digits[0];
      zero = false;
      out += digits[d] + units[s.length - 1 - i];
    }
    return out;
  }

  // The number in the format; decimal for a format not known here.
  function format(n, fmt) {
    n = Number.isInteger(n) && n > 0 ? n : 0;
    switch (fmt) {
      case 'none': case 'bullet': return '';
      case 'lowerRoman': return n > MAX_ROMAN ? String(n) : roman(n);
      case 'upperRoman': return n > MAX_ROMAN ? String(n) : roman(n).toUpperCase();
      case 'lowerLetter': return letters(n, 'a');
      case 'upperLetter': return letters(n, 'A');
      case 'ordinal': return n + ordinalSuffix(n);
      case 'cardinalText': case 'ordinalText': {
        if (n === 0 || n > MAX_WORDS) return String(n);
        let w = englishWords(n);
        if (fmt === 'ordinalText') w = ordinalWords(w);
        return w[0].toUpperCase() + w.slice(1);
      }
      case 'chineseCounting': return n > 0 && n <= MAX_CHINESE ? chineseCounting(n) : String(n);
      case 'decimalZero': return n < 10 ? '0' + n : String(n);
      default: return String(n);
    }
  }

  // Formats CSS draws itself; the others get a counter style of their own, written out.
  const CSS_NATIVE = { decimal: 'decimal', lowerLetter: 'lower-alpha', upperLetter: 'upper-alpha', lowerRoman: 'lower-roman',
    upperRoman: 'upper-roman', decimalZero: 'decimal-leading-zero', none: 'none', bullet: 'none' };
  const WRITTEN = ['ordinal', 'cardinalText', 'ordinalText', 'chineseCounting'];

  // The counter style's name for the format ("decimal" for an unknown one).
  function counterStyle(fmt) {
    if (Object.prototype.hasOwnProperty.call(CSS_NATIVE, fmt)) return CSS_NATIVE[fmt];
    return WRITTEN.includes(fmt) ? 'tvn-' + fmt : 'decimal';
  }

  const cssString = (s) => '"' + s.replace(/[\\"]/g, (c) => '\\' + c) + '"';

  // @counter-style rules for the written formats among `formats`, spelled out from 0 to
  // `upTo` (at most 999); beyond, they count in decimals.
  function counterStyleRules(formats, upTo) {
    const top = Number.isInteger(upTo) ? Math.max(1, Math.min(999, upTo)) : 99;
    const out = [];
    for (const fmt of WRITTEN) {
      if (!formats.includes(fmt)) continue;
      const symbols = [];
      for (let n = 0; n <= top; n++) symbols.push(cssString(format(n, fmt)));
      out.push('@counter-style tvn-' + fmt + ' { system: fixed 0; symbols: ' + symbols.join(' ') + '; suffix: ""; fallback: decimal; }');
    }
    return out;
  }

  // A list level's "format:text" entry ("lowerLetter:(%2)", "custom=001, 002, ...:%1.").
  function levelEntry(entry) {
    const at = typeof entry === 'string' ? entry.indexOf(':') : -1;
    if (at < 1) return null;
    let fmt = entry.slice(0, at);
    if (fmt.startsWith('custom=')) fmt = /^custom=0\d,/.test(fmt) ? 'decimalZero' : 'decimal';
    return { fmt, text: entry.slice(at + 1) };
  }

  // The CSS content of a Word list level's number at `depth` (0-based), from the page's
  // per-level counters tvl0..tvl8: "%1.%2)" counts on the levels it names, each in its
  // own level's format. '' for a bullet level or one that names a deeper level.
  function listLabelContent(levelNumbers, depth) {
    const own = Array.isArray(levelNumbers) ? levelEntry(levelNumbers[depth]) : null;
    if (!own || own.fmt === 'bullet') return '';
    const parts = [];
    let lit = '';
    const flush = () => { if (lit) parts.push(cssString(lit)); lit = ''; };
    const t = own.text;
    for (let i = 0; i < t.length; i++) {
      if (t[i] === '%' && /[1-9]/.test(t[i + 1] || '')) {
        const k = Number(t[i + 1]) - 1;
        if (k > depth) return '';
        const lv = k === depth ? own : levelEntry(levelNumbers[k]);
        flush();
        parts.push('counter(tvl' + k + ', ' + counterStyle(lv ? lv.fmt : 'decimal') + ')');
        i++;
      } else {
        lit += t[i];
      }
    }
    flush();
    return parts.join(' ');
  }

  // The format a level shows in a legal-style number: Arabic numerals, kept zero-padded
  // where the level pads them ("Section 1.01" under "Article I").
  function legalFormat(fmt) {
    return fmt === 'decimalZero' ? 'decimalZero' : 'decimal';
  }

  // What follows a level's number (w:suff): 'tab' (Word's default, also for '' or an unknown
  // value), 'space' or 'nothing'. For a tab, `width` is how far the text starts from where the
  // number starts, in twips, taking the number as ending before the stop: the level's own tab
  // stop past the number's start, else the hanging indent, else the next default stop. Positions
  // are twips from the margin; `start` is where the number starts (left indent less the hanging).
  function suffixGap(suff, start, hanging, tabs, defaultTab) {
    if (suff === 'space' || suff === 'nothing') return { kind: suff, width: 0 };
    const at = Number.isFinite(start) ? start : 0;
    const hang = Number.isFinite(hanging) && hanging > 0 ? hanging : 0;
    const dt = Number.isFinite(defaultTab) && defaultTab >= 120 ? defaultTab : 720;
    const own = (Array.isArray(tabs) ? tabs : []).filter((t) => Number.isFinite(t) && t > at).sort((a, b) => a - b)[0];
    let to;
    if (own !== undefined && (!hang || own < at + hang)) to = own;
    else if (hang) to = at + hang;
    else to = (Math.floor(at / dt) + 1) * dt;
    return { kind: 'tab', width: to - at };
  }

  // CSS declarations for an inline number box (a heading's ::before) with suffix `gap`: a
  // tab's box reaches its stop, and a number wider than that keeps a space's gap after it.
  function suffixCss(gap) {
    if (!gap || gap.kind !== 'tab') return '';
    const pt = Math.round(gap.width / 2) / 10;
    return 'display: inline-block; box-sizing: border-box; min-width: ' + pt + 'pt; padding-right: 0.25em; text-indent: 0; white-space: nowrap';
  }

  const WordNumbers = { format, legalFormat, counterStyle, counterStyleRules, listLabelContent, levelEntry, suffixGap, suffixCss, roman, letters };
  root.WordNumbers = WordNumbers;
  if (typeof module === 'object' && module.exports) module.exports = WordNumbers;
})(typeof window !== 'undefined' ? window : globalThis);
