'use strict';
// Content controls and legacy form fields used in place: the property texts they change, and
// clicks and keys on them in a document.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers.js');

load('tavlen-doc.js');
const T = load('content-controls.js');

test('property texts: kinds, check boxes, items, dates and form data', () => {
  const kinds = [
    ['<w:sdtPr><w14:checkbox/><w:date/></w:sdtPr>', 'checkbox'], ['<w:sdtPr><w:dropDownList/></w:sdtPr>', 'dropdown'],
    ['<w:sdtPr><w:comboBox/></w:sdtPr>', 'combo'], ['<w:sdtPr><w:date w:fullDate="2026-01-04T00:00:00Z"/></w:sdtPr>', 'date'],
    ['<w:sdtPr><w:dateFormat w:val="x"/></w:sdtPr>', 'other'], [null, 'other'],
  ];
  for (const [pr, kind] of kinds) assert.equal(T.kind(pr), kind, String(pr));

  assert.equal(T.glyph('<w:sdtPr><w14:checkedState w14:val="2714"/></w:sdtPr>', true), '\u2714');
  assert.equal(T.glyph('<w:sdtPr><w14:checkedState w14:val="1234567"/></w:sdtPr>', true), '\u2612');
  assert.equal(T.glyph('<w:sdtPr/>', false), '\u2610');
  const set = [
    ['<w:sdtPr><w14:checkbox/></w:sdtPr>', true, '<w:sdtPr><w14:checkbox><w14:checked w14:val="1"/></w14:checkbox></w:sdtPr>'],
    ['<w:sdtPr><w14:checkbox><w14:checkedState/></w14:checkbox></w:sdtPr>', true,
      '<w:sdtPr><w14:checkbox><w14:checked w14:val="1"/><w14:checkedState/></w14:checkbox></w:sdtPr>'],
    ['<w:sdtPr><w14:checkbox><w14:checked w14:val="1" w14:x="y"/></w14:checkbox></w:sdtPr>', false,
      '<w:sdtPr><w14:checkbox><w14:checked w14:val="0" w14:x="y"/></w14:checkbox></w:sdtPr>'],
  ];
  for (const [pr, on, want] of set) assert.equal(T.setChecked(pr, on), want);

  const many = Array.from({ length: 600 }, (_, i) => '<w:listItem w:value="v' + i + '"/>').join('');
  assert.deepEqual(T.items('<w:sdtPr><w:dropDownList><w:listItem w:displayText="Choose an item." w:value=""/>' +
    '<w:listItem w:displayText="Red &amp; pink" w:value="r"/><w:listItem w:value="blue"/></w:dropDownList></w:sdtPr>'),
  [{ text: 'Red & pink', value: 'r' }, { text: 'blue', value: 'blue' }]);
  assert.equal(T.items('<w:sdtPr><w:dropDownList>' + many + '</w:dropDownList></w:sdtPr>').length, 500);

  const dates = [
    ['2026-01-04', 'dddd, d MMMM yyyy', '', 'Sunday, 4 January 2026'], ['2026-01-04', 'yy', '', '26'],
    ['2026-01-04', "d 'of' MMMM", '', '4 of January'], ['2026-02-30', 'd/MM/yyyy', '', ''], ['2024-02-29', '', '', '29/02/2024'],
  ];
  for (const [iso, pattern, lang, want] of dates) assert.equal(T.formatDate(iso, pattern, lang), want, pattern);
  assert.notEqual(T.formatDate('2026-01-04', 'MMMM', 'fr-FR'), 'January');
  assert.equal(T.langOf('<w:sdtPr><w:lid w:val="en_US"/></w:sdtPr>', 'de-DE'), 'de-DE');
  assert.equal(T.setDate('<w:sdtPr><w:date/></w:sdtPr>', '2026-02-30'), null);
  assert.equal(T.setDate('<w:sdtPr><w:date w:fullDate="x"/></w:sdtPr>', '2026-03-05'), '<w:sdtPr><w:date w:fullDate="2026-03-05T00:00:00Z"/></w:sdtPr>');
  assert.equal(T.clearPlaceholder('<w:sdtPr><w:showingPlcHdr/><w:date/></w:sdtPr>'), '<w:sdtPr><w:date/></w:sdtPr>');
  assert.equal(T.clearPlaceholder('<w:sdtPr><w:showingPlcHdr></w:showingPlcHdr></w:sdtPr>'), '<w:sdtPr></w:sdtPr>');
  assert.equal(T.clearPlaceholder('<w:sdtPr><w:showingPlcHdr></w:showingPlcHdr><w:showingPlcHdr/><w:text/></w:sdtPr>'), '<w:sdtPr><w:text/></w:sdtPr>',
    'both written forms go');
  assert.equal(T.clearPlaceholder('<w:sdtPr><w:showingPlcHdrX/><w:text/></w:sdtPr>'), '<w:sdtPr><w:showingPlcHdrX/><w:text/></w:sdtPr>');

  assert.equal(T.formChecked('<w:ffData><w:checkBox><w:checked/></w:checkBox></w:ffData>'), true);
  const box = (inner) => '<w:ffData><w:checkBox>' + inner + '</w:checkBox></w:ffData>';
  for (const [inner, on] of [
    ['<w:checked w:val="0"/>', false], ['<w:checked w:val="off"/>', false], ['<w:checked w:val="1"/>', true],
    ['<w:checked w:val=""/>', true], ['<w:checked w:val="0"/><w:default w:val="1"/>', false],
    ['<w:default w:val="1"/>', true], ['<w:default/>', true], ['<w:default w:val="false"/>', false], ['', false],
  ]) assert.equal(T.formChecked(box(inner)), on, inner);
  assert.equal(T.setFormChecked('<w:ffData><w:checkBox><w:checked/></w:checkBox></w:ffData>', false),
    '<w:ffData><w:checkBox><w:checked w:val="0"/></w:checkBox></w:ffData>');
  assert.equal(T.setFormChecked('<w:ffData><w:checkBox><w:default w:val="0"/></w:checkBox></w:ffData>', true),
    '<w:ffData><w:checkBox><w:default w:val="0"/><w:checked w:val="1"/></w:checkBox></w:ffData>');
  const entries = Array.from({ length: 30 }, (_, i) => '<w:listEntry w:val="e' + i + '"/>').join('');
  assert.equal(T.formEntries('<w:ffData><w:ddList>' + entries + '</w:ddList></w:ffData>').length, 25);
  assert.equal(T.setFormResult('<w:ffData><w:ddList><w:result w:val="0"></w:result></w:ddList></w:ffData>', 2),
    '<w:ffData><w:ddList><w:result w:val="2"/></w:ddList></w:ffData>');
  assert.equal(T.setFormResult('<w:ffData><w:ddList><w:listEntry w:val="a"/></w:ddList></w:ffData>', 0),
    '<w:ffData><w:ddList><w:result w:val="0"/><w:listEntry w:val="a"/></w:ddList></w:ffData>');

  // Where the state element is written more than once, or beside elements whose names begin the same.
  const edits = [
    [T.setFormChecked('<w:ffData><w:checkBox><w:checked></w:checked><w:checked/></w:checkBox></w:ffData>', true),
      '<w:ffData><w:checkBox><w:checked w:val="1"/><w:checked w:val="1"/></w:checkBox></w:ffData>'],
    [T.setFormChecked('<w:ffData><w:checkBox><w:checked>x</w:checked></w:checkBox></w:ffData>', false),
      '<w:ffData><w:checkBox><w:checked>x</w:checked></w:checkBox></w:ffData>'],
    [T.setFormResult('<w:ffData><w:ddList><w:result/><w:result></w:result></w:ddList></w:ffData>', 1),
      '<w:ffData><w:ddList><w:result w:val="1"/><w:result></w:result></w:ddList></w:ffData>'],
    [T.setFormResult('<w:ffData><w:ddList><w:resultX/><w:result w:val="3" ></w:result></w:ddList></w:ffData>', 1),
      '<w:ffData><w:ddList><w:resultX/><w:result w:val="1"/></w:ddList></w:ffData>'],
    [T.setDate('<w:sdtPr><w:dateFormat w:val="x"/><w:date w:fullDate="1" w:calendar="g"></w:date></w:sdtPr>', '2026-01-02'),
      '<w:sdtPr><w:dateFormat w:val="x"/><w:date w:fullDate="2026-01-02T00:00:00Z" w:calendar="g"></w:date></w:sdtPr>'],
    [T.setDate(null, '2026-01-02'), null],
  ];
  for (const [got, want] of edits) assert.equal(got, want);
});

const FLOW = '<div id="flow" contenteditable="true"><p>Done ' +
  '<span data-tavlen-sdt="sdt1" data-tavlen-sdt-pr="&lt;w:sdtPr&gt;&lt;w14:checkbox&gt;&lt;w14:checked w14:val=&quot;0&quot;/&gt;&lt;/w14:checkbox&gt;&lt;/w:sdtPr&gt;">\u2610</span>' +
  ' colour <span data-tavlen-sdt="sdt2" data-tavlen-sdt-pr="&lt;w:sdtPr&gt;&lt;w:dropDownList&gt;&lt;w:listItem w:displayText=&quot;&amp;lt;b&amp;gt;Red&quot; w:value=&quot;r&quot;/&gt;&lt;w:listItem w:displayText=&quot;Blue&quot; w:value=&quot;b&quot;/&gt;&lt;/w:dropDownList&gt;&lt;/w:sdtPr&gt;">Pick</span>' +
  ' legacy <span data-tavlen-field-code="FORMCHECKBOX" data-tavlen-field-form="&lt;w:ffData&gt;&lt;w:checkBox&gt;&lt;w:checked/&gt;&lt;/w:checkBox&gt;&lt;/w:ffData&gt;">\u2612</span>' +
  ' date <span data-tavlen-sdt="sdt3" data-tavlen-sdt-pr="&lt;w:sdtPr&gt;&lt;w:date&gt;&lt;w:dateFormat w:val=&quot;d MMMM yyyy&quot;/&gt;&lt;/w:date&gt;&lt;/w:sdtPr&gt;">date</span>' +
  ' text <span data-tavlen-sdt="sdt4" data-tavlen-sdt-pr="&lt;w:sdtPr&gt;&lt;w:text/&gt;&lt;/w:sdtPr&gt;">name</span></p></div>';

test('in a document: clicks turn boxes over, choosers choose by mouse and keys, typing is refused where it would break a state', { skip: NO_DOM }, () => {
  const win = dom('<!DOCTYPE html><html lang="en"><body>' + FLOW + '</body></html>');
  const doc = win.document;
  const spans = doc.querySelectorAll('[data-tavlen-sdt-pr], [data-tavlen-field-form]');
  const steps = [];
  const before = () => steps.push('before');
  const done = () => steps.push('done');

  assert.equal(T.click(doc, spans[0].firstChild, done, before), true);
  assert.equal(spans[0].textContent, '\u2612');
  assert.match(spans[0].getAttribute('data-tavlen-sdt-pr'), /w14:checked w14:val="1"/);
  assert.deepEqual(steps, ['before', 'done']);

  assert.equal(T.click(doc, spans[2], done, before), true);
  assert.equal(spans[2].textContent, '\u2610');
  assert.match(spans[2].getAttribute('data-tavlen-field-form'), /<w:checked w:val="0"\/>/);

  // The drop-down: its items are shown as text, never as markup.
  assert.equal(T.click(doc, spans[1], done, before), true);
  const popup = doc.getElementById(T.POPUP);
  assert.ok(popup);
  const options = popup.querySelectorAll('[role="option"]');
  assert.deepEqual(Array.from(options).map((o) => o.textContent), ['<b>Red', 'Blue']);
  assert.equal(popup.querySelector('b'), null);
  const press = (key, extra) => T.key(doc, Object.assign({ key, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false }, extra || {}), done, before);
  assert.equal(press('ArrowDown'), true);
  assert.equal(options[1].getAttribute('aria-selected'), 'true');
  assert.equal(press('Enter'), true);
  assert.equal(spans[1].textContent, 'Blue');
  assert.equal(doc.getElementById(T.POPUP), null);
  assert.equal(T.apply(spans[1], 'Green'), false);

  assert.equal(T.apply(spans[3], '2026-02-30'), false);
  assert.equal(T.apply(spans[3], '2026-03-05'), true);
  assert.equal(spans[3].textContent, '5 March 2026');
  assert.match(spans[3].getAttribute('data-tavlen-sdt-pr'), /w:fullDate="2026-03-05T00:00:00Z"/);

  // Space in a check box turns it over; typing in it is refused; a text control takes typing.
  const sel = doc.getSelection();
  const r = doc.createRange();
  r.setStart(spans[0].firstChild, 0);
  sel.removeAllRanges();
  sel.addRange(r);
  assert.equal(T.refusesTyping(sel), true);
  assert.equal(press(' '), true);
  assert.equal(spans[0].textContent, '\u2610');
  assert.equal(press('Tab'), true);
  assert.equal(T.controlAt(sel.getRangeAt(0).startContainer), spans[1]);
  r.selectNodeContents(spans[4]);
  sel.removeAllRanges();
  sel.addRange(r);
  assert.equal(T.refusesTyping(sel), false);
  assert.equal(T.lockRefuses(sel), false);
  assert.equal(press('Tab'), false);  // past the last control the browser's Tab applies
  assert.equal(T.lockKey(doc, { key: 'Tab', shiftKey: false }), true);
});
