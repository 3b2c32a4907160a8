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

  // ---- numbers in words in the languages Word spells them ----------------------------------

  const FR_ONES = ['', 'un', 'deux', 'trois', 'quatre', 'cinq', 'six', 'sept', 'huit', 'neuf', 'dix', 'onze', 'douze', 'treize',
    'quatorze', 'quinze', 'seize', 'dix-sept', 'dix-huit', 'dix-neuf'];
  const FR_TENS = ['', '', 'vingt', 'trente', 'quarante', 'cinquante', 'soixante', 'soixante', 'quatre-vingt', 'quatre-vingt'];

  // 1..99; `plural`: "quatre-vingts" and "cents" take their s only at the end of the number.
  function frBelowHundred(v, last) {
    if (v < 20) return FR_ONES[v];
    const t = Math.floor(v / 10), u = v % 10;
    if (t === 7 || t === 9) return FR_TENS[t] + (t === 7 && u === 1 ? ' et ' : '-') + FR_ONES[10 + u];
    if (u === 0) return FR_TENS[t] + (t === 8 && last ? 's' : '');
    return FR_TENS[t] + (u === 1 && t !== 8 ? ' et ' : '-') + FR_ONES[u];
  }

  function frBelowThousand(v, last) {
    const h = Math.floor(v / 100), r = v % 100;
    let out = '';
    if (h) out = (h > 1 ? FR_ONES[h] + ' ' : '') + 'cent' + (h > 1 && !r && last ? 's' : '');
    if (r) out += (out ? ' ' : '') + frBelowHundred(r, last);
    return out;
  }

  function frenchWords(n) {
    const k = Math.floor(n / 1000), r = n % 1000;
    let out = '';
    if (k) out = (k > 1 ? frBelowThousand(k, false) + ' ' : '') + 'mille';
    if (r) out += (out ? ' ' : '') + frBelowThousand(r, true);
    return out;
  }

  function frenchOrdinal(n) {
    if (n === 1) return 'premier';
    let w = frenchWords(n);
    if (w.endsWith('cinq')) return w + 'uième';
    if (w.endsWith('neuf')) return w.slice(0, -1) + 'vième';
    if (/(vingt|cent)s$/.test(w)) w = w.slice(0, -1);
    if (w.endsWith('e')) w = w.slice(0, -1);
    return w + 'ième';
  }

  const DE_ONES = ['', 'ein', 'zwei', 'drei', 'vier', 'fünf', 'sechs', 'sieben', 'acht', 'neun', 'zehn', 'elf', 'zwölf', 'dreizehn',
    'vierzehn', 'fünfzehn', 'sechzehn', 'siebzehn', 'achtzehn', 'neunzehn'];
  const DE_TENS = ['', '', 'zwanzig', 'dreißig', 'vierzig', 'fünfzig', 'sechzig', 'siebzig', 'achtzig', 'neunzig'];

  function deBelowThousand(v) {
    const h = Math.floor(v / 100), r = v % 100;
    let out = h ? DE_ONES[h] + 'hundert' : '';
    if (r >= 20) out += (r % 10 ? DE_ONES[r % 10] + 'und' : '') + DE_TENS[Math.floor(r / 10)];
    else if (r) out += DE_ONES[r];
    return out;
  }

  function germanWords(n) {
    const k = Math.floor(n / 1000), r = n % 1000;
    const out = (k ? deBelowThousand(k) + 'tausend' : '') + deBelowThousand(r);
    // "eins" standing alone at the end; "ein" inside a number.
    return r % 100 === 1 ? out + 's' : out;
  }

  function germanOrdinal(n) {
    const w = germanWords(n);
    const r = n % 100;
    if (w.endsWith('eins')) return w.slice(0, -4) + 'erste';
    if (r === 3) return w.slice(0, -4) + 'dritte';
    if (r === 7) return w.slice(0, -6) + 'siebte';
    if (r === 8) return w + 'e';
    return w + (r >= 1 && r < 20 ? 'te' : 'ste');
  }

  const ES_ONES = ['', 'uno', 'dos', 'tres', 'cuatro', 'cinco', 'seis', 'siete', 'ocho', 'nueve', 'diez', 'once', 'doce', 'trece',
    'catorce', 'quince', 'dieciséis', 'diecisiete', 'dieciocho', 'diecinueve', 'veinte', 'veintiuno', 'veintidós', 'veintitrés',
    'veinticuatro', 'veinticinco', 'veintiséis', 'veintisiete', 'veintiocho', 'veintinueve'];
  const ES_TENS = ['', '', '', 'treinta', 'cuarenta', 'cincuenta', 'sesenta', 'setenta', 'ochenta', 'noventa'];
  const ES_HUNDREDS = ['', 'ciento', 'doscientos', 'trescientos', 'cuatrocientos', 'quinientos', 'seiscientos', 'setecientos',
    'ochocientos', 'novecientos'];

  function esBelowThousand(v) {
    if (v === 100) return 'cien';
    const h = Math.floor(v / 100), r = v % 100;
    let tail = '';
    if (r >= 30) tail = ES_TENS[Math.floor(r / 10)] + (r % 10 ? ' y ' + ES_ONES[r % 10] : '');
    else if (r) tail = ES_ONES[r];
    return [ES_HUNDREDS[h], tail].filter(Boolean).join(' ');
  }

  function spanishWords(n) {
    const k = Math.floor(n / 1000), r = n % 1000;
    // "uno" before "mil" is "un": veintiún mil.
    const thousands = k === 1 ? 'mil' : k ? esBelowThousand(k).replace(/uno$/, 'ún').replace(/ ún$/, ' un').replace(/^ún$/, 'un') + ' mil' : '';
    return [thousands, r ? esBelowThousand(r) : ''].filter(Boolean).join(' ');
  }

  const ES_ORD_ONES = ['', 'primero', 'segundo', 'tercero', 'cuarto', 'quinto', 'sexto', 'séptimo', 'octavo', 'noveno'];
  const ES_ORD_TENS = ['', 'décimo', 'vigésimo', 'trigésimo', 'cuadragésimo', 'quincuagésimo', 'sexagésimo', 'septuagésimo',
    'octogésimo', 'nonagésimo'];
  const ES_ORD_HUNDREDS = ['', 'centésimo', 'ducentésimo', 'tricentésimo', 'cuadringentésimo', 'quingentésimo', 'sexcentésimo',
    'septingentésimo', 'octingentésimo', 'noningentésimo'];

  function esOrdinalBelowThousand(v) {
    const h = Math.floor(v / 100), t = Math.floor((v % 100) / 10), u = v % 10;
    const parts = [ES_ORD_HUNDREDS[h]];
    if (t === 1 && u === 1) parts.push('undécimo');
    else if (t === 1 && u === 2) parts.push('duodécimo');
    else if (t === 1 && u) parts.push('decimo' + ES_ORD_ONES[u]);
    else parts.push(ES_ORD_TENS[t], ES_ORD_ONES[u]);
    return parts.filter(Boolean).join(' ');
  }

  function spanishOrdinal(n) {
    const k = Math.floor(n / 1000), r = n % 1000;
    const thousands = k === 1 ? 'milésimo' : k ? spanishWords(k * 1000).replace(/ mil$/, '') + ' milésimo' : '';
    return [thousands, r ? esOrdinalBelowThousand(r) : ''].filter(Boolean).join(' ');
  }

  const IT_ONES = ['', 'uno', 'due', 'tre', 'quattro', 'cinque', 'sei', 'sette', 'otto', 'nove', 'dieci', 'undici', 'dodici', 'tredici',
    'quattordici', 'quindici', 'sedici', 'diciassette', 'diciotto', 'diciannove'];
  const IT_TENS = ['', '', 'venti', 'trenta', 'quaranta', 'cinquanta', 'sessanta', 'settanta', 'ottanta', 'novanta'];

  function itBelowThousand(v) {
    const h = Math.floor(v / 100), r = v % 100;
    let out = h ? (h > 1 ? IT_ONES[h] : '') + 'cento' : '';
    if (r >= 20) {
      const u = r % 10;
      let tens = IT_TENS[Math.floor(r / 10)];
      // The tens lose their vowel before "uno" and "otto"; a final "tre" takes its accent.
      if (u === 1 || u === 8) tens = tens.slice(0, -1);
      out += tens + (u === 3 ? 'tré' : IT_ONES[u]);
    } else if (r) {
      out += IT_ONES[r];
    }
    return out;
  }

  function italianWords(n) {
    const k = Math.floor(n / 1000), r = n % 1000;
    const thousands = k === 1 ? 'mille' : k ? itBelowThousand(k) + 'mila' : '';
    const rest = itBelowThousand(r);
    return thousands + (k && r === 3 ? 'tre' : rest);
  }

  const IT_ORD = ['', 'primo', 'secondo', 'terzo', 'quarto', 'quinto', 'sesto', 'settimo', 'ottavo', 'nono', 'decimo'];

  function italianOrdinal(n) {
    if (n <= 10) return IT_ORD[n];
    const w = italianWords(n);
    if (w.endsWith('tré')) return w.slice(0, -1) + 'eesimo';
    if (w.endsWith('sei')) return w + 'esimo';
    return w.slice(0, -1) + 'esimo';
  }

  // Each language: its numbers in words, its ordinal words, and its short ordinal ("1er", "1.").
  const LANGUAGE_WORDS = {
    fr: { cardinal: frenchWords, ordinal: frenchOrdinal, short: (n) => n + (n === 1 ? 'er' : 'e') },
    de: { cardinal: germanWords, ordinal: germanOrdinal, short: (n) => n + '.' },
    es: { cardinal: spanishWords, ordinal: spanishOrdinal, short: (n) => n + 'º' },
    it: { cardinal: italianWords, ordinal: italianOrdinal, short: (n) => n + '°' },
  };

  // The language a number in words is spelt in for a language tag ("fr-CA": "fr"); '' for
  // English, and for a language not spelt here.
  function numberLanguage(tag) {
    const base = typeof tag === 'string' ? tag.split('-')[0].toLowerCase() : '';
    return Object.prototype.hasOwnProperty.call(LANGUAGE_WORDS, base) ? base : '';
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

  // Japanese counting numerals below 100,000: no 一 before 十, 百 or 千 and no 零 for a
  // missing place, as Word writes them (十一, 百一, 千十, 一万).
  function japaneseCounting(n) {
    const digits = ['', '一', '二', '三', '四', '五', '六', '七', '八', '九'];
    const units = ['', '十', '百', '千', '万'];
    const s = String(n);
    let out = '';
    for (let i = 0; i < s.length; i++) {
      const d = Number(s[i]), unit = s.length - 1 - i;
      if (d === 0) continue;
      if (d !== 1 || unit === 0 || unit === 4) out += digits[d];
      out += units[unit];
    }
    return out;
  }

  // Formats that count through a fixed run of signs; past the last sign Word writes decimals.
  const SIGN_RUNS = {
    decimalEnclosedCircle: [...'①②③④⑤⑥⑦⑧⑨⑩⑪⑫⑬⑭⑮⑯⑰⑱⑲⑳'],
    decimalEnclosedCircleChinese: [...'①②③④⑤⑥⑦⑧⑨⑩⑪⑫⑬⑭⑮⑯⑰⑱⑲⑳'],
    ideographTraditional: [...'甲乙丙丁戊己庚辛壬癸'],
    ideographZodiac: [...'子丑寅卯辰巳午未申酉戌亥'],
    ganada: [...'가나다라마바사아자차카타파하'],
    chosung: [...'ㄱㄴㄷㄹㅁㅂㅅㅇㅈㅊㅋㅌㅍㅎ'],
  };

  // Decimal digits in their full-width forms (０ to ９).
  const fullWidth = (n) => String(n).replace(/\d/g, (d) => String.fromCharCode(0xFF10 + Number(d)));

  // The number in the format, its words in the language of `lang` (a language tag; English
  // where the language is not spelt here); decimal for a format not known here.
  function format(n, fmt, lang) {
    n = Number.isInteger(n) && n > 0 ? n : 0;
    const own = LANGUAGE_WORDS[numberLanguage(lang)];
    switch (fmt) {
      case 'none': case 'bullet': return '';
      case 'lowerRoman': return n > MAX_ROMAN ? String(n) : roman(n);
      case 'upperRoman': return n > MAX_ROMAN ? String(n) : roman(n).toUpperCase();
      case 'lowerLetter': return letters(n, 'a');
      case 'upperLetter': return letters(n, 'A');
      case 'ordinal': return own && n ? own.short(n) : n + ordinalSuffix(n);
      case 'cardinalText': case 'ordinalText': {
        if (n === 0 || n > MAX_WORDS) return String(n);
        let w;
        if (own) w = fmt === 'ordinalText' ? own.ordinal(n) : own.cardinal(n);
        else w = fmt === 'ordinalText' ? ordinalWords(englishWords(n)) : englishWords(n);
        return w[0].toUpperCase() + w.slice(1);
      }
      case 'chineseCounting': return n > 0 && n <= MAX_CHINESE ? chineseCounting(n) : String(n);
      case 'japaneseCounting': return n > 0 && n <= MAX_CHINESE ? japaneseCounting(n) : String(n);
      case 'decimalFullWidth': case 'decimalFullWidth2': return fullWidth(n);
      case 'decimalZero': return n < 10 ? '0' + n : String(n);
      default: {
        const run = Object.prototype.hasOwnProperty.call(SIGN_RUNS, fmt) ? SIGN_RUNS[fmt] : null;
        return run && n > 0 && n <= run.length ? run[n - 1] : String(n);
      }
    }
  }

  // Formats CSS draws itself; the others get a counter style of their own, written out.
  const CSS_NATIVE = { decimal: 'decimal', lowerLetter: 'lower-alpha', upperLetter: 'upper-alpha', lowerRoman: 'lower-roman',
    upperRoman: 'upper-roman', decimalZero: 'decimal-leading-zero', none: 'none', bullet: 'none' };
  const WRITTEN = ['ordinal', 'cardinalText', 'ordinalText', 'chineseCounting', 'japaneseCounting', 'decimalFullWidth',
    'decimalFullWidth2', ...Object.keys(SIGN_RUNS)];

  // Formats whose numbers read differently from one language to another.
  const SPOKEN = ['ordinal', 'cardinalText', 'ordinalText'];

  // The counter style's name for the format in the language of `lang` ("decimal" for an
  // unknown format).
  function counterStyle(fmt, lang) {
    if (Object.prototype.hasOwnProperty.call(CSS_NATIVE, fmt)) return CSS_NATIVE[fmt];
    if (!WRITTEN.includes(fmt)) return 'decimal';
    const l = SPOKEN.includes(fmt) ? numberLanguage(lang) : '';
    return 'tvn-' + fmt + (l ? '-' + l : '');
  }

  const cssString = (s) => '"' + s.replace(/[\\"]/g, (c) => '\\' + c) + '"';

  // @counter-style rules for the written formats among `formats`, spelled out from 0 to
  // `upTo` (at most 999) in each language of `langs` (language tags; none: English); beyond,
  // they count in decimals.
  function counterStyleRules(formats, upTo, langs) {
    const top = Number.isInteger(upTo) ? Math.max(1, Math.min(999, upTo)) : 99;
    const out = [];
    const seen = new Set();
    for (const lang of Array.isArray(langs) && langs.length ? langs : ['']) {
      for (const fmt of WRITTEN) {
        const name = counterStyle(fmt, lang);
        if (!formats.includes(fmt) || seen.has(name)) continue;
        seen.add(name);
        const symbols = [];
        for (let n = 0; n <= top; n++) symbols.push(cssString(format(n, fmt, lang)));
        out.push('@counter-style ' + name + ' { system: fixed 0; symbols: ' + symbols.join(' ') + '; suffix: ""; fallback: decimal; }');
      }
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
  function listLabelContent(levelNumbers, depth, lang) {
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
        parts.push('counter(tvl' + k + ', ' + counterStyle(lv ? lv.fmt : 'decimal', lang) + ')');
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

  const WordNumbers = { format, legalFormat, counterStyle, counterStyleRules, numberLanguage, listLabelContent, levelEntry, suffixGap, suffixCss, roman, letters };
  root.WordNumbers = WordNumbers;
  if (typeof module === 'object' && module.exports) module.exports = WordNumbers;
})(typeof window !== 'undefined' ? window : globalThis);
