'use strict';
// Word's gap between East Asian text and Latin letters or digits: where it stands, which
// paragraphs and styles turn it off, and that the gaps drawn are never the document's text.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, flowOf, NO_DOM } = require('./helpers');
const A = load('autospace.js');
const DocModel = load('docmodel.js');

const BOTH = { de: true, dn: true };

test('a gap stands between East Asian text and a Latin letter or a digit, nowhere else', () => {
  // text, switches, the texts the gaps cut it into, why
  const cases = [
    ['事業再生ADR申請', BOTH, ['事業再生', 'ADR', '申請'], 'kanji, letters, kanji'],
    ['創業は1929年で', BOTH, ['創業は', '1929', '年で'], 'kana and kanji beside digits'],
    ['基于SSM框架', BOTH, ['基于', 'SSM', '框架'], 'Chinese'],
    ['한국어Word로', BOTH, ['한국어', 'Word', '로'], 'Hangul'],
    ['シェア40%を獲得', BOTH, ['シェア', '40%を獲得'], 'no gap between a percent sign and kana'],
    ['「Fomula1」', BOTH, ['「Fomula1」'], 'none beside East Asian punctuation'],
    ['Ford・Chrysler', BOTH, ['Ford・Chrysler'], 'none beside the middle dot'],
    ['事業 ADR', BOTH, ['事業 ADR'], 'a space already there takes none'],
    ['Δέλτα漢字Жук', BOTH, ['Δέλτα', '漢字', 'Жук'], 'Greek and Cyrillic are letters too'],
    ['事業ADR申請2019年', { de: false, dn: true }, ['事業ADR申請', '2019', '年'], 'letters off, digits on'],
    ['事業ADR申請2019年', { de: true, dn: false }, ['事業', 'ADR', '申請2019年'], 'digits off, letters on'],
    ['plain Latin 123', BOTH, ['plain Latin 123'], 'no East Asian text'],
  ];
  for (const [text, rule, want, why] of cases) {
    const cuts = [0, ...A.gapsIn(text, rule), text.length];
    const pieces = cuts.slice(1).map((end, k) => text.slice(cuts[k], end));
    assert.deepEqual(pieces, want, why);
  }
});

test('a paragraph takes its own switch, else its Word style\'s through the styles it is based on, else the default style\'s', () => {
  const style = (id, ppr, extra) => [id, `<w:style w:type="paragraph"${extra || ''} w:styleId="${id}"><w:name w:val="${id}"/>` +
    (ppr.startsWith('<w:basedOn') ? ppr : `<w:pPr>${ppr}</w:pPr>`) + '</w:style>'];
  const korean = {
    paragraphDefaults: '<w:pPrDefault><w:pPr><w:spacing w:after="160"/></w:pPr></w:pPrDefault>',
    paragraphStyles: [
      style('a', '<w:autoSpaceDE w:val="0"/><w:autoSpaceDN w:val="0"/>', ' w:default="1"'),
      style('a6', '<w:basedOn w:val="a"/>'),
      style('ab', '<w:autoSpaceDE/><w:autoSpaceDN/>'),
      style('digits', '<w:autoSpaceDN w:val="1"/>'),
    ],
  };
  const rules = A.rulesOf(korean);
  const off = { de: false, dn: false }, on = BOTH;
  // kept tokens of the paragraph, its switches, why
  const cases = [
    ['pStyle=a', off, 'the default style turns both off'],
    ['pStyle=a6;bodyLook', off, 'a style based on it'],
    ['pStyle=ab', on, 'a style that turns them on again'],
    ['pStyle=digits', on, 'a style of no base takes the defaults (on)'],
    ['pStyle=Heading1', off, 'a style the file does not keep is taken as the default style'],
    ['', off, 'no style: the default style'],
    ['pStyle=a;autoSpaceDE', { de: true, dn: false }, 'the paragraph\'s own switch wins'],
    ['pStyle=ab;autoSpaceDN=0', { de: true, dn: false }, 'and turns one off'],
  ];
  for (const [kept, want, why] of cases) assert.deepEqual(A.paragraphRule(kept, rules), want, why);
  // Word's defaults, with no styles kept at all, and a document-wide default turned off.
  assert.deepEqual(A.paragraphRule('pStyle=x', A.rulesOf({})), on);
  assert.deepEqual(A.paragraphRule('', A.rulesOf({ paragraphDefaults: '<w:pPrDefault><w:pPr><w:autoSpaceDE w:val="false"/></w:pPr></w:pPrDefault>' })), { de: false, dn: true });
});

test('the gaps stand in the page between runs too, and the document read back holds the text as written', { skip: NO_DOM }, () => {
  const html = '<p class="s-body">事業再生<b>ADR</b>申請、1929年<br>A漢</p><p class="s-body" data-tavlen-kept="autoSpaceDE=0;autoSpaceDN=0">事業ADR申請</p>';
  const flow = flowOf(html);
  const before = DocModel.fromFlow(flow, {}).blocks;
  const rules = A.rulesOf({});
  A.apply(flow, rules);
  const [first, second] = flow.querySelectorAll('p');
  const gaps = (p) => Array.from(p.querySelectorAll('[data-tavlen-generated="autospace"]'));
  // Before and after the bold letters, before the digits, after them; none across the break.
  assert.equal(gaps(first).length, 4, first.innerHTML);
  assert.equal(gaps(first)[0].parentNode.tagName, 'B', 'the gap before the bold text stands in it: ' + first.innerHTML);
  assert.equal(gaps(second).length, 0, 'a paragraph that turns both off has none');
  assert.equal(first.textContent, '事業再生ADR申請、1929年A漢');
  assert.deepEqual(DocModel.fromFlow(flow, {}).blocks, before, 'the gaps are not the document\'s');
  // Laid out again with nothing changed, the gaps stay as they are; an edit puts them anew.
  const kept = gaps(first);
  A.apply(flow, rules);
  assert.deepEqual(gaps(first), kept);
  first.lastChild.data = '漢B';
  A.apply(flow, rules);
  assert.equal(gaps(first).length, 5, first.innerHTML);
  // Turned off by the paragraph, its gaps go and the texts they stood between are one again.
  first.setAttribute('data-tavlen-kept', 'autoSpaceDE=0;autoSpaceDN=0');
  A.apply(flow, rules);
  assert.equal(gaps(first).length, 0);
  assert.equal(first.querySelector('b').childNodes.length, 1, first.innerHTML);
});
