'use strict';
// Word's numbering formats: one formatter for heading numbers in the page's CSS and in the outline.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');
const N = load('word-numbers.js');
const M = load('docmodel.js');
const O = load('outline.js');

test('every format the Word reader writes, as it writes it', () => {
  const cases = [
    ['ordinal', [1, 2, 3, 4, 11, 12, 13, 21, 22, 101, 111], ['1st', '2nd', '3rd', '4th', '11th', '12th', '13th', '21st', '22nd', '101st', '111th']],
    ['cardinalText', [1, 7, 13, 20, 21, 100, 123, 1000, 2001], ['One', 'Seven', 'Thirteen', 'Twenty', 'Twenty-one', 'One hundred', 'One hundred twenty-three', 'One thousand', 'Two thousand one']],
    ['ordinalText', [1, 2, 3, 5, 8, 9, 12, 20, 21, 40, 100], ['First', 'Second', 'Third', 'Fifth', 'Eighth', 'Ninth', 'Twelfth', 'Twentieth', 'Twenty-first', 'Fortieth', 'One hundredth']],
    ['chineseCounting', [1, 9, 10, 11, 20, 21, 101, 110, 1001, 10000], ['一', '九', '十', '十一', '二十', '二十一', '一百零一', '一百一十', '一千零一', '一万']],
    ['japaneseCounting', [1, 10, 11, 20, 101, 110, 1010, 10001, 100000], ['一', '十', '十一', '二十', '百一', '百十', '千十', '一万一', '100000']],
    ['decimalFullWidth', [7, 10], ['７', '１０']],
    ['decimalEnclosedCircle', [0, 1, 20, 21], ['0', '①', '⑳', '21']],
    ['ideographTraditional', [1, 10, 11], ['甲', '癸', '11']],
    ['ideographZodiac', [12], ['亥']],
    ['ganada', [3, 14], ['다', '하']],
    ['chosung', [14, 15], ['ㅎ', '15']],
    ['upperRoman', [4, 9, 14, 1994], ['IV', 'IX', 'XIV', 'MCMXCIV']],
    ['lowerLetter', [1, 26, 27, 53], ['a', 'z', 'aa', 'aaa']],
    ['decimalZero', [3, 10], ['03', '10']],
    ['none', [3], ['']],
    ['someFutureFormat', [3], ['3']],
  ];
  for (const [fmt, ns, want] of cases) assert.deepEqual(ns.map((n) => N.format(n, fmt)), want, fmt);
  // Beyond what is spelled out, decimals.
  assert.equal(N.format(1000000, 'cardinalText'), '1000000');
  assert.equal(N.format(100000, 'chineseCounting'), '100000');
});

test('numbers in words are spelt in the language of their text, English where it is not known', () => {
  const cases = [
    ['fr', 'ordinalText', [1, 2, 5, 9, 11, 17, 21, 30, 71, 80, 81, 100, 200], ['Premier', 'Deuxième', 'Cinquième', 'Neuvième', 'Onzième', 'Dix-septième', 'Vingt et unième',
      'Trentième', 'Soixante et onzième', 'Quatre-vingtième', 'Quatre-vingt-unième', 'Centième', 'Deux centième']],
    ['fr-CA', 'cardinalText', [1, 21, 70, 80, 91, 200, 201, 1000, 2000], ['Un', 'Vingt et un', 'Soixante-dix', 'Quatre-vingts', 'Quatre-vingt-onze', 'Deux cents', 'Deux cent un', 'Mille', 'Deux mille']],
    ['fr', 'ordinal', [1, 2, 21], ['1er', '2e', '21e']],
    ['de-DE', 'ordinalText', [1, 3, 7, 8, 12, 19, 20, 21, 100, 101], ['Erste', 'Dritte', 'Siebte', 'Achte', 'Zwölfte', 'Neunzehnte', 'Zwanzigste', 'Einundzwanzigste', 'Einhundertste', 'Einhunderterste']],
    ['de', 'cardinalText', [1, 21, 30, 101, 1001], ['Eins', 'Einundzwanzig', 'Dreißig', 'Einhunderteins', 'Eintausendeins']],
    ['de', 'ordinal', [3], ['3.']],
    ['es', 'ordinalText', [1, 3, 11, 13, 20, 21, 100], ['Primero', 'Tercero', 'Undécimo', 'Decimotercero', 'Vigésimo', 'Vigésimo primero', 'Centésimo']],
    ['es-MX', 'cardinalText', [16, 21, 31, 100, 101, 500, 21000], ['Dieciséis', 'Veintiuno', 'Treinta y uno', 'Cien', 'Ciento uno', 'Quinientos', 'Veintiún mil']],
    ['it', 'ordinalText', [1, 10, 11, 21, 23, 26, 30], ['Primo', 'Decimo', 'Undicesimo', 'Ventunesimo', 'Ventitreesimo', 'Ventiseiesimo', 'Trentesimo']],
    ['it', 'cardinalText', [21, 23, 28, 2000], ['Ventuno', 'Ventitré', 'Ventotto', 'Duemila']],
    ['nl-NL', 'ordinalText', [1, 30], ['First', 'Thirtieth']],
    ['', 'cardinalText', [21], ['Twenty-one']],
  ];
  for (const [lang, fmt, ns, want] of cases) assert.deepEqual(ns.map((n) => N.format(n, fmt, lang)), want, lang + ' ' + fmt);
  // A language spelt here has counter styles of its own; one that is not, the English ones.
  assert.deepEqual([N.counterStyle('ordinalText', 'fr-FR'), N.counterStyle('ordinal', 'de'), N.counterStyle('ordinalText', 'nl'), N.counterStyle('upperRoman', 'fr')],
    ['tvn-ordinalText-fr', 'tvn-ordinal-de', 'tvn-ordinalText', 'upper-roman']);
});

test('heading numbers follow the document\'s language, and a heading in another language its own', () => {
  const lv = (text, fmt) => ({ fmt, text, start: 1, legal: false });
  const blank = () => lv('', 'decimal');
  const model = { lang: 'fr-FR', headingNumbers: [lv('%1 partie', 'ordinalText'), blank(), blank(), blank(), blank(), blank()],
    blocks: [{ kind: 'p', style: 'Heading1', runs: [{ text: 'Les lacs' }] }, { kind: 'p', style: 'Heading1', runs: [{ text: 'Die Flüsse', lang: 'de-DE' }] },
      { kind: 'p', style: 'Heading1', runs: [{ text: 'Mixed ', lang: 'en-GB' }, { text: 'mots' }] }] };
  const css = M.styleCss(model);
  assert.match(css, /\.flow \.s-h1:not\(\[data-tavlen-nonumber\]\)::before \{ content: counter\(tvhn1, tvn-ordinalText-fr\) " partie " ?;/);
  assert.match(css, /\.flow \.s-h1:not\(\[data-tavlen-nonumber\]\)\[lang\|="de"\]::before \{ content: counter\(tvhn1, tvn-ordinalText-de\)/);
  assert.doesNotMatch(css, /lang\|="en"/);
  assert.match(css, /@counter-style tvn-ordinalText-fr \{ system: fixed 0; symbols: "0" "Premier" "Deuxième"/);
  assert.match(css, /@counter-style tvn-ordinalText-de \{ system: fixed 0; symbols: "0" "Erste"/);
  // The heading in a language of its own says so on the page; one of mixed text does not.
  const flow = M.toFlow(model);
  assert.match(flow, /<h1 class="s-h1"[^>]* lang="de-DE"[^>]*>/);
  assert.equal((flow.match(/<h1[^>]* lang=/g) || []).length, 1, flow);
  // A list in the document's language counts in its words.
  const list = M.styleCss({ lang: 'fr-FR', blocks: [{ kind: 'list', ordered: true, levelNumbers: ['ordinalText:%1'], items: [{ runs: [{ text: 'un' }] }] }] });
  assert.match(list, /@counter-style tvn-ordinalText-fr /);
  assert.match(M.toFlow({ lang: 'fr-FR', blocks: [{ kind: 'list', ordered: true, levelNumbers: ['ordinalText:%1'], items: [{ runs: [{ text: 'un' }] }] }] }), /counter\(tvl0, tvn-ordinalText-fr\)/);
  // The outline spells them the same.
  const e = (lang) => ({ level: 'h1', off: false, at: null, list: null, numLevel: null, lang });
  assert.deepEqual(O.numberLabels(model.headingNumbers, [e('fr-FR'), e('de-DE'), e('en')], []), ['Premier partie', 'Zweite partie', 'Third partie']);
});

test('heading numbers in a written format get a counter style of their own', () => {
  const lv = (text, fmt) => ({ fmt, text, start: 1, legal: false });
  const blank = () => lv('', 'decimal');
  const css = M.styleCss({ headingNumbers: [lv('Chapter %1', 'cardinalText'), lv('%1.%2', 'ordinal'), lv('第%3章', 'chineseCounting'), blank(), blank(), blank()],
    blocks: [{ kind: 'p', style: 'Heading1' }] });
  assert.match(css, /\.flow \.s-h1:not\(\[data-tavlen-nonumber\]\)::before \{ content: "Chapter " counter\(tvhn1, tvn-cardinalText\) " "; \}/);
  assert.match(css, /\.flow \.s-h2:not\(\[data-tavlen-nonumber\]\)::before \{ content: counter\(tvhn1, tvn-cardinalText\) "\." counter\(tvhn2, tvn-ordinal\) " "; \}/);
  assert.match(css, /counter\(tvhn3, tvn-chineseCounting\)/);
  const style = /@counter-style tvn-cardinalText \{ system: fixed 0; symbols: ([^;]*); suffix: ""; fallback: decimal; \}/.exec(css);
  assert.ok(style, 'the cardinal style is written');
  assert.deepEqual(style[1].split('" "').slice(0, 4), ['"0', 'One', 'Two', 'Three']);
  assert.match(css, /@counter-style tvn-ordinal \{ system: fixed 0; symbols: "0th" "1st" "2nd" "3rd" "4th"/);
  // A format CSS draws itself writes no style; a document that uses none writes none.
  assert.doesNotMatch(M.styleCss({ headingNumbers: [lv('%1.', 'upperRoman'), blank(), blank(), blank(), blank(), blank()] }), /@counter-style/);
});

test('the outline numbers headings in the same formats', () => {
  const lv = (text, fmt) => ({ fmt, text, start: 1 });
  const main = [lv('%1', 'ordinalText'), lv('%1-%2', 'chineseCounting'), lv('', 'decimal'), lv('', 'decimal'), lv('', 'decimal'), lv('', 'decimal')];
  const e = (level) => ({ level, off: false, at: null, list: null, numLevel: null });
  assert.deepEqual(O.numberLabels(main, [e('h1'), e('h2'), e('h2'), e('h1'), e('h2')], []), ['First', 'First-一', 'First-二', 'Second', 'Second-一']);
  // Legal style: the levels above in Arabic numerals, a zero-padded level still padded.
  const legal = [lv('Article %1.', 'upperRoman'), Object.assign(lv('Section %1.%2', 'decimalZero'), { legal: true }), lv('(%3)', 'lowerLetter'),
    Object.assign(lv('%1.%2.%3.%4', 'lowerRoman'), { legal: true }), lv('', 'decimal'), lv('', 'decimal')];
  assert.deepEqual(O.numberLabels(legal, [e('h1'), e('h2'), e('h3'), e('h4'), e('h1'), e('h2')], []),
    ['Article I.', 'Section 1.01', '(a)', '1.01.1.1', 'Article II.', 'Section 2.01']);
  const css = M.styleCss({ headingNumbers: legal, blocks: [{ kind: 'p', style: 'Heading2' }] });
  assert.match(css, /\.s-h2:not\(\[data-tavlen-nonumber\]\)::before \{ content: "Section " counter\(tvhn1, decimal\) "\." counter\(tvhn2, decimal-leading-zero\) " "; \}/);
});

test('a Word list level draws its number as its level text says, on per-level counters', () => {
  const levels = ['decimal:%1)', 'lowerLetter:(%2)', 'lowerRoman:%1.%2.%3.', 'ordinal:%4 item', 'bullet:\u2022', 'decimal:%7', 'custom=001, 002, 003, ...:%7.'];
  const cases = [
    [0, 'counter(tvl0, decimal) ")"'],
    [1, '"(" counter(tvl1, lower-alpha) ")"'],
    [2, 'counter(tvl0, decimal) "." counter(tvl1, lower-alpha) "." counter(tvl2, lower-roman) "."'],
    [3, 'counter(tvl3, tvn-ordinal) " item"'],
    [4, ''], // a bullet
    [5, ''], // names a deeper level
    [6, 'counter(tvl6, decimal) "."'],
    [7, ''], // no entry
  ];
  for (const [depth, want] of cases) assert.equal(N.listLabelContent(levels, depth), want, 'depth ' + depth);
  const html = M.toFlow({ blocks: [{ kind: 'list', ordered: true, levelNumbers: ['decimal:%1)', 'ordinal:%2 step'],
    items: [{ level: 0, runs: [{ text: 'Lakes' }] }, { level: 1, runs: [{ text: 'North' }] }] }] });
  assert.match(html, /<ol[^>]*style="--tavlen-label:counter\(tvl0, decimal\) &quot;\)&quot;"/);
  assert.match(html, /<ol style="--tavlen-label:counter\(tvl1, tvn-ordinal\) &quot; step&quot;">/);
  assert.match(M.styleCss({ blocks: [{ kind: 'list', ordered: true, levelNumbers: ['ordinal:%1'], items: [] }] }), /@counter-style tvn-ordinal /);
});

test("what follows a level's number: a tab to its stop, a space, or nothing", () => {
  // [suff, start, hanging, level tabs, default stop] -> [kind, twips from the number's start to the text]
  const cases = [
    ['tab', 0, 360, [], 720, 'tab', 360], // the hanging indent
    ['', 360, 360, [], 720, 'tab', 360], // absent is a tab
    ['bogus', 0, 0, [], 720, 'tab', 720], // no hanging: the next default stop
    ['tab', 500, 0, [], 720, 'tab', 220], // default stops count from the margin
    ['tab', 720, 0, [], 720, 'tab', 720], // a stop at the number's start is not past it
    ['tab', 0, 0, [], undefined, 'tab', 720], // 720 when the file says none
    ['tab', 0, 0, [], 567, 'tab', 567],
    ['tab', 0, 720, [400], 720, 'tab', 400], // the level's own stop before the hanging indent
    ['tab', 0, 720, [900], 720, 'tab', 720], // one past the hanging indent: the indent first
    ['tab', 0, 0, [1000, 300], 720, 'tab', 300], // the nearest own stop, past the default one's place
    ['tab', 400, 0, [200], 720, 'tab', 320], // an own stop behind the number counts for nothing
    ['space', 0, 360, [400], 720, 'space', 0],
    ['nothing', 0, 360, [], 720, 'nothing', 0],
  ];
  for (const [suff, start, hang, tabs, dt, kind, width] of cases) {
    assert.deepEqual(N.suffixGap(suff, start, hang, tabs, dt), { kind, width }, JSON.stringify([suff, start, hang, tabs, dt]));
  }
  assert.match(N.suffixCss({ kind: 'tab', width: 360 }), /display: inline-block; box-sizing: border-box; min-width: 18pt; padding-right: 0.25em; text-indent: 0/);
  assert.equal(N.suffixCss({ kind: 'space', width: 0 }), '');
});

test('a heading number is followed as its level says; a list level that says space or nothing draws its number inline', () => {
  const blank = () => ({ fmt: 'decimal', text: '', start: 1 });
  const css = (lv, settings) => M.styleCss({ headingNumbers: [Object.assign({ fmt: 'decimal', text: '%1', start: 1 }, lv), blank(), blank(), blank(), blank(), blank()],
    blocks: [{ kind: 'p', style: 'Heading1' }], settings });
  const before = (c) => (/\.s-h1:not\(\[data-tavlen-nonumber\]\)::before \{([^}]*)\}/.exec(c) || [])[1];
  const cases = [
    // [level, settings, what the ::before holds]
    [{ suff: 'tab' }, undefined, ' content: counter(tvhn1, decimal); display: inline-block; box-sizing: border-box; min-width: 36pt; padding-right: 0.25em; text-indent: 0; white-space: nowrap; '],
    [{ suff: 'tab' }, { items: [['w:defaultTabStop', '<w:defaultTabStop w:val="567"/>']] }, ' content: counter(tvhn1, decimal); display: inline-block; box-sizing: border-box; min-width: 28.4pt; padding-right: 0.25em; text-indent: 0; white-space: nowrap; '],
    [{ left: 432, hanging: 432 }, undefined, ' content: counter(tvhn1, decimal); display: inline-block; box-sizing: border-box; min-width: 21.6pt; padding-right: 0.25em; text-indent: 0; white-space: nowrap; '],
    [{}, undefined, ' content: counter(tvhn1, decimal) " "; '], // the model's usual suffix without a hanging indent
    [{ suff: 'space', left: 432, hanging: 432 }, undefined, ' content: counter(tvhn1, decimal) " "; '],
    [{ suff: 'nothing', left: 432, hanging: 432 }, undefined, ' content: counter(tvhn1, decimal); '],
  ];
  for (const [lv, settings, want] of cases) assert.equal(before(css(lv, settings)), want, JSON.stringify(lv));
  const html = M.toFlow({ blocks: [{ kind: 'list', ordered: true, levelNumbers: ['decimal:%1.', 'decimal:%1.%2'], levelMarks: ['', ':space:', ':nothing:'],
    items: [{ level: 0, runs: [{ text: 'A' }] }, { level: 1, runs: [{ text: 'B' }] }, { level: 2, runs: [{ text: 'C' }] }] }] });
  assert.doesNotMatch(/^<ol[^>]*>/.exec(html)[0], /data-tavlen-suff/);
  assert.match(html, /<ol data-tavlen-suff="space" style=/);
  assert.match(html, /<ol data-tavlen-suff="nothing"><li>C/);
  // The marks go back as read.
  if (!NO_DOM) {
    const win = dom('<!DOCTYPE html><html><body><div class="flow"></div></body></html>');
    globalThis.window = win;
    const flow = win.document.querySelector('.flow');
    flow.innerHTML = html;
    assert.deepEqual(M.fromFlow(flow, {}).blocks[0].levelMarks, ['', ':space:', ':nothing:']);
  }
});
