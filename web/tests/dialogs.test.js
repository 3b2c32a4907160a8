'use strict';
// The chart dialog's grid and notes, the columns dialog, and the symbol menu's recent row,
// in a page built from the real markup.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { WEB, NO_DOM } = require('./helpers');

let JSDOM = null;
try { JSDOM = require('jsdom').JSDOM; } catch (e) { JSDOM = null; }

function page() {
  const html = fs.readFileSync(path.join(WEB, 'index.html'), 'utf8').replace(/<script[^>]*><\/script>/g, '');
  const win = new JSDOM(html, { runScripts: 'outside-only', pretendToBeVisual: true, url: 'https://tavlen.invalid/' }).window;
  win.eval(fs.readFileSync(path.join(WEB, 'charts.js'), 'utf8'));
  win.eval(fs.readFileSync(path.join(WEB, 'dialogs.js'), 'utf8'));
  const doc = win.document;
  const flow = doc.createElement('div');
  doc.body.appendChild(flow);
  const calls = [];
  const typed = [];
  const commands = {
    columnsAtSelection: () => flow.querySelector('.s-columns'),
    setColumns: (box, n, o) => calls.push(['setColumns', n, o]),
    insertColumns: (n, o) => calls.push(['insertColumns', n, o]),
    setSidebar: (box, side) => calls.push(['setSidebar', side]),
    insertSidebar: (side) => calls.push(['insertSidebar', side]),
    removeColumns: () => calls.push(['removeColumns']),
    setChart: (box, spec, png) => calls.push(['setChart', spec, png]),
    insertChart: (spec, png) => calls.push(['insertChart', spec, png]),
  };
  const D = win.TavlenDialogs;
  D.init({
    $: (id) => doc.getElementById(id), ready: () => true, flow: () => flow, commands: () => commands,
    charts: () => win.TavlenCharts, runEdit: (label, fn) => { calls.push(['edit', label]); fn(); },
    openModal: (id) => doc.getElementById(id).classList.remove('hidden'),
    closeModal: (id) => doc.getElementById(id).classList.add('hidden'),
    typeText: (t) => typed.push(t),
  });
  D.wire();
  return { win, doc, D, flow, calls, typed };
}

const plain = (v) => JSON.parse(JSON.stringify(v));
const removers = (doc, kind) => Array.from(doc.querySelectorAll('#chart-grid .chart-remove')).filter((b) => b.title.startsWith('Remove ' + kind));
const type = (p, el, value) => { el.value = value; el.dispatchEvent(new p.win.Event('input', { bubbles: true })); };

test('the grid offers no way to remove the last series or the last row', { skip: NO_DOM }, () => {
  const p = page();
  p.D.chart(null, 'column');
  assert.equal(p.doc.getElementById('chart-heading').textContent, 'Chart');
  assert.equal(p.doc.getElementById('chart-ok').textContent, 'Insert');
  assert.equal(p.doc.getElementById('chart-type').options.length, 12);
  assert.deepEqual(removers(p.doc, 'series').map((b) => b.disabled), [false, false]);
  removers(p.doc, 'series')[1].click();
  assert.deepEqual(removers(p.doc, 'series').map((b) => b.disabled), [true]);
  while (removers(p.doc, 'row').length > 1) removers(p.doc, 'row')[0].click();
  assert.deepEqual(removers(p.doc, 'row').map((b) => b.disabled), [true]);
  assert.deepEqual(plain(p.D.state.spec.columns), ['Category', 'Series 1']);
  p.doc.getElementById('chart-add-series').click();
  assert.deepEqual(plain(p.D.state.spec.columns), ['Category', 'Series 1', 'Series 2']);
});

test('switching to scatter swaps a sample table, keeps a typed one; notes count skipped rows', { skip: NO_DOM }, () => {
  const p = page();
  const select = p.doc.getElementById('chart-type');
  p.D.chart(null, 'column');
  select.value = 'scatter';
  select.dispatchEvent(new p.win.Event('change'));
  assert.deepEqual(plain(p.D.state.spec.columns), ['X', 'Series 1', 'Series 2']);

  p.D.chart(null, 'column');
  type(p, p.doc.querySelector('#chart-grid input[data-row="0"][data-col="1"]'), '9');
  select.value = 'scatter';
  select.dispatchEvent(new p.win.Event('change'));
  assert.deepEqual(plain(p.D.state.spec.columns), ['Category', 'Series 1', 'Series 2']);

  p.D.chart(null, 'column');
  const note = p.doc.getElementById('chart-note');
  assert.equal(note.textContent, 'Numbers use a dot for decimals.');
  p.doc.getElementById('chart-add-row').click();  // a wholly empty row is not counted
  assert.equal(note.textContent, 'Numbers use a dot for decimals.');
  type(p, p.doc.querySelector('#chart-grid input[data-row="4"][data-col="0"]'), 'E');
  assert.equal(note.textContent, '1 row has no number and is left out.');
  select.value = 'pie';
  select.dispatchEvent(new p.win.Event('change'));
  assert.equal(note.textContent, '1 row has no number and is left out; a pie shows only the first series.');
});

test('a chart given only its drawn points is shown, not edited, in the grid', { skip: NO_DOM }, () => {
  const p = page();
  const box = p.doc.createElement('div');
  box.className = 's-chart';
  box.setAttribute('data-chart', JSON.stringify({ type: 'line', title: 'T', columns: ['C', 'S', 'U'], rows: [['a', '1', '2'], ['b', '3', '4']], rowsInFile: 1000000 }));
  p.flow.appendChild(box);
  p.D.chart(box);
  const inputs = Array.from(p.doc.querySelectorAll('#chart-grid input'));
  assert.equal(inputs.length, 9);
  assert.ok(inputs.every((i) => i.readOnly));
  assert.ok(Array.from(p.doc.querySelectorAll('#chart-grid .chart-remove')).every((b) => b.disabled));
  assert.ok(p.doc.getElementById('chart-add-row').disabled && p.doc.getElementById('chart-add-series').disabled);
  assert.equal(p.doc.getElementById('chart-note').textContent, 'The Word file holds 1,000,000 points of this chart; the 2 drawn are shown here and cannot be edited.');
  // Another chart opened after it is edited as before.
  p.D.chart(null, 'column');
  assert.ok(!p.doc.getElementById('chart-add-row').disabled);
  assert.ok(!p.doc.querySelector('#chart-grid input').readOnly);
});

test('a chart label from a file is drawn as text in the preview', { skip: NO_DOM }, () => {
  const p = page();
  const box = p.doc.createElement('div');
  box.className = 's-chart';
  box.setAttribute('data-chart', JSON.stringify({ type: 'column', title: '<b>t</b>', columns: ['C', 'S'], rows: [['<img src=x onerror=alert(1)>', '3']] }));
  p.flow.appendChild(box);
  p.D.chart(box);
  assert.equal(p.doc.getElementById('chart-heading').textContent, 'Edit chart');
  assert.equal(p.doc.getElementById('chart-ok').textContent, 'Save');
  const preview = p.doc.getElementById('chart-preview');
  assert.equal(preview.querySelector('img'), null);
  assert.equal(preview.querySelector('b'), null);
  assert.ok(preview.textContent.includes('<img src=x onerror=alert(1)>'));
});

test('the columns dialog reads the box and applies through the commands', { skip: NO_DOM }, () => {
  const cases = [
    { box: null, pick: '3', want: ['insertColumns', 3], scope: 'Puts the selected paragraphs in columns, or starts columns at the cursor.' },
    { box: { columns: '2', gap: '8mm', rule: true }, pick: '4', want: ['setColumns', 4], scope: 'Changes the columns the cursor is in.', gap: '8', count: '2' },
    { box: { columns: '3' }, pick: '1', want: ['removeColumns'], gap: '6', count: '3' },
    { box: null, pick: 'left', want: ['insertSidebar', 'left'] },
    { box: null, pick: '1', want: null },
  ];
  for (const c of cases) {
    const p = page();
    if (c.box) {
      const box = p.doc.createElement('div');
      box.className = 's-columns';
      box.setAttribute('data-columns', c.box.columns);
      if (c.box.gap) box.style.columnGap = c.box.gap;
      if (c.box.rule) box.setAttribute('data-rule', '1');
      p.flow.appendChild(box);
    }
    p.D.columns();
    if (c.scope) assert.equal(p.doc.getElementById('columns-scope').textContent, c.scope);
    if (c.gap) assert.equal(p.doc.getElementById('columns-gap').value, c.gap);
    if (c.count) assert.equal(p.doc.getElementById('columns-count').value, c.count);
    p.doc.getElementById('columns-count').value = c.pick;
    p.doc.getElementById('columns-ok').click();
    const done = p.calls.filter((x) => x[0] !== 'edit').map((x) => x.slice(0, c.want ? c.want.length : 1));
    assert.deepEqual(done, c.want ? [c.want] : [], JSON.stringify(c));
  }
});

test('recent symbols: newest first, no repeats, the thirteenth drops the oldest', { skip: NO_DOM }, () => {
  const p = page();
  const tile = (s) => Array.from(p.doc.querySelectorAll('#symbol-menu .symbol-tile')).find((b) => b.textContent === s && !b.id.includes('recent'));
  const recent = () => Array.from(p.doc.querySelectorAll('#symbol-menu [id^="btn-symbol-recent-"]')).map((b) => b.textContent);
  assert.deepEqual(recent(), []);
  assert.equal(p.doc.querySelector('#symbol-menu .symbol-tile').id, 'btn-symbol-0');
  const picks = ['α', 'β', 'γ', 'δ', 'ε', 'ζ', 'η', 'θ', 'ι', 'κ', 'λ', 'μ'];
  for (const s of picks) tile(s).click();
  assert.deepEqual(recent(), picks.slice().reverse());
  tile('γ').click();
  assert.deepEqual(recent().slice(0, 2), ['γ', 'μ']);
  assert.equal(recent().length, 12);
  tile('€').click();
  assert.equal(recent().length, 12);
  assert.equal(recent()[0], '€');
  assert.ok(!recent().includes('α'), 'the oldest is gone');
  assert.equal(p.typed.length, 14);
  assert.equal(p.doc.querySelectorAll('#symbol-menu .symbol-tile')[12].id, 'btn-symbol-12');
  assert.equal(p.doc.querySelector('#symbol-menu .symbol-tile:not([id*=recent])').id, 'btn-symbol-12');
  p.win.localStorage.setItem('tavlen.symbols.recent', '{not json');
  p.D.buildSymbolMenu();
  assert.deepEqual(recent(), []);
});

test('inline drawings go to Word as pictures at their size; chart and generated drawings do not', { skip: NO_DOM }, async () => {
  const p = page();
  const drawn = [];
  p.win.Image = class {
    set src(url) {
      drawn.push(decodeURIComponent(url.slice(url.indexOf(',') + 1)));
      if (url.includes('broken')) this.onerror(); else this.onload();
    }
  };
  p.win.HTMLCanvasElement.prototype.getContext = () => ({ drawImage() {} });
  p.win.HTMLCanvasElement.prototype.toDataURL = function () { return 'data:image/png;base64,' + p.win.btoa(this.width + 'x' + this.height); };
  p.flow.innerHTML = [
    '<p><svg id="sized" width="120" height="40"><rect/></svg></p>',
    '<p><svg id="boxed" viewBox="0 0 200 50"><rect/></svg></p>',
    '<p><svg id="wide" width="1200px" height="300" style="opacity: 0.5"><rect/></svg></p>',
    '<p><svg id="bare"><rect/></svg></p>',
    '<p><svg id="broken" width="10" height="10"><text>broken</text></svg></p>',
    '<div class="s-chart" data-chart="{}"><svg id="chart" width="50" height="50"></svg></div>',
    '<div data-tavlen-generated="1"><svg id="generated" width="50" height="50"></svg></div>',
  ].join('');
  const pictures = await p.D.drawingPictures(p.flow);
  const byId = {};
  for (const [svg, picture] of pictures) byId[svg.id] = { size: [picture.widthPx, picture.heightPx], data: p.win.atob(picture.data) };
  assert.deepEqual(byId, {
    sized: { size: [120, 40], data: '240x80' },
    boxed: { size: [200, 50], data: '400x100' }, // the view box's width and ratio
    wide: { size: [600, 150], data: '1200x300' }, // cut to 600 wide, the height with it
    bare: { size: [480, 288], data: '960x576' }, // 480 wide at the ratio 0.6
  });
  const wide = drawn.find((t) => t.includes('id="wide"'));
  assert.match(wide, /xmlns="http:\/\/www.w3.org\/2000\/svg"/);
  assert.match(wide, /width="600"/);
  assert.match(wide, /opacity="0.5"/);
  assert.ok(!drawn.some((t) => t.includes('id="chart"') || t.includes('id="generated"')));
});
