'use strict';
// Table editing from the grid: merged cells never throw a column off.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');
const T = load('tables.js');

function table(html) {
  const win = dom('<body><table id="t">' + html + '</table></body>');
  return win.document.getElementById('t');
}
const cells = (t) => Array.from(t.querySelectorAll('td, th'));
const shape = (t) => Array.from(t.querySelectorAll('tr')).map((r) => Array.from(r.children).map((c) =>
  c.tagName.toLowerCase() + (c.getAttribute('colspan') ? 'c' + c.getAttribute('colspan') : '') + (c.getAttribute('rowspan') ? 'r' + c.getAttribute('rowspan') : '') + ':' + c.textContent).join(' '));

test('merging a 2 x 2 block keeps both texts a line apart; a header and a body cell are not merged', { skip: NO_DOM }, () => {
  let t = table('<tbody><tr><td>a</td><td></td></tr><tr><td><br></td><td>d</td></tr></tbody>');
  const [a, , , d] = cells(t);
  const r = T.merge(t, a, d);
  assert.equal(r.ok, true);
  assert.equal(t.querySelectorAll('td').length, 1);
  assert.equal(r.cell.getAttribute('colspan'), '2');
  assert.equal(r.cell.getAttribute('rowspan'), '2');
  assert.equal(r.cell.innerHTML, 'a<br>d');
  t = table('<thead><tr><th>h</th></tr></thead><tbody><tr><td>b</td></tr></tbody>');
  assert.deepEqual(T.merge(t, cells(t)[0], cells(t)[1]), { ok: false, message: 'A header row and the rows under it cannot be merged.' });
  assert.deepEqual(T.merge(t, cells(t)[1], cells(t)[1]), { ok: false, message: 'Select two or more cells to merge.' });
});

test('splitting gives back every position; a plain cell is not split', { skip: NO_DOM }, () => {
  const t = table('<tbody><tr><td colspan="3">x</td><td>y</td></tr><tr><td>1</td><td>2</td><td>3</td><td>4</td></tr></tbody>');
  assert.deepEqual(T.split(t, cells(t)[1]), { ok: false, message: 'This cell is not merged.' });
  assert.equal(T.split(t, cells(t)[0]).ok, true);
  assert.deepEqual(shape(t), ['td:x td: td: td:y', 'td:1 td:2 td:3 td:4']);
  const u = table('<tbody><tr><td rowspan="2">a</td><td>b</td></tr><tr><td>c</td></tr></tbody>');
  T.split(u, cells(u)[0]);
  assert.deepEqual(shape(u), ['td:a td:b', 'td: td:c']);
});

test('rows: a row under a cell that spans down grows it; deleting its first row moves it down one row shorter', { skip: NO_DOM }, () => {
  let t = table('<tbody><tr><td rowspan="2">a</td><td>b</td></tr><tr><td>c</td></tr></tbody>');
  T.insertRow(t, cells(t)[1], true);
  assert.deepEqual(shape(t), ['tdr3:a td:b', 'td:', 'td:c']);
  t = table('<tbody><tr><td rowspan="3">a</td><td>1</td></tr><tr><td>2</td></tr><tr><td>3</td></tr></tbody>');
  T.deleteRow(t, cells(t)[1]);
  assert.deepEqual(shape(t), ['tdr2:a td:2', 'td:3']);
  T.deleteRow(t, cells(t)[1]);
  T.deleteRow(t, cells(t)[0]);
  assert.equal(t.querySelectorAll('tbody').length, 0);
});

test('columns: widths are shared out and the table keeps its width', { skip: NO_DOM }, () => {
  const t = table('<tbody><tr><td>a</td><td>b</td></tr></tbody>');
  T.setColumnWidths(t, [100, 200]);
  assert.equal(t.querySelector('col').getAttribute('style'), 'width:33.333%');
  assert.equal(t.style.width, '300pt');
  T.insertColumn(t, cells(t)[0], true);
  assert.deepEqual(T.columnWidths(t).map((w) => Math.round(w * 10) / 10), [50, 50, 200]);
  assert.deepEqual(shape(t), ['td:a td: td:b']);
  T.deleteColumn(t, cells(t)[2]);
  assert.deepEqual(T.columnWidths(t).map((w) => Math.round(w * 10) / 10), [150, 150]);
  T.deleteColumn(t, cells(t)[1]);
  T.deleteColumn(t, cells(t)[0]);
  assert.equal(t.querySelector('colgroup'), null);
});

test('moving a border never takes a column under 24 pt', () => {
  assert.deepEqual(T.moveBorder([100, 50], 0, 40), [126, 24]);
  assert.deepEqual(T.moveBorder([100, 50], 0, -90), [24, 126]);
  assert.deepEqual(T.moveBorder([100, 50], 1, 100, 200), [100, 100]);
  assert.deepEqual(T.moveBorder([100, 50], 1, -100), [100, 24]);
});

test('the header row: made from the first row unless a cell of it reaches down, and given back', { skip: NO_DOM }, () => {
  let t = table('<tbody><tr><td rowspan="2">a</td><td>b</td></tr><tr><td>c</td></tr></tbody>');
  assert.equal(T.toggleHeader(t).message, 'The first row has a merged cell that reaches into the next row, so it cannot be a header row.');
  t = table('<colgroup><col></colgroup><tbody><tr><td class="k">a</td></tr><tr><td>b</td></tr></tbody>');
  assert.deepEqual(T.toggleHeader(t), { ok: true, header: true });
  assert.equal(t.children[1].tagName, 'THEAD');
  assert.equal(t.querySelector('th').className, 'k');
  assert.equal(T.hasHeader(t), true);
  assert.deepEqual(T.toggleHeader(t), { ok: true, header: false });
  assert.deepEqual(shape(t), ['td:a', 'td:b']);
});

test('columns the layout gave a table cut over pages: a written copy has the table as it was, and once the person sizes them they are the table\'s own', { skip: NO_DOM }, () => {
  const P = load('paginate.js');
  const written = (t) => { const box = t.ownerDocument.createElement('div'); box.appendChild(t.cloneNode(true)); P.normalise(box); return box.innerHTML; };
  const body = '<tbody><tr><td>a</td><td>b</td></tr></tbody>';
  const laidOut = (style) => {
    const t = table('<colgroup data-tavlen-generated="columns"><col style="width: 80px;"><col style="width: 160px;"></colgroup>' + body);
    t.removeAttribute('id');
    t.setAttribute('data-tavlen-fixed', style === null ? '' : 's' + style);
    t.setAttribute('style', (style || '') + 'table-layout: fixed; width: 240px;');
    return t;
  };
  const rows = [
    { style: null, was: '<table>' + body + '</table>' },
    { style: 'border: 1px solid;', was: '<table style="border: 1px solid;">' + body + '</table>' },
    { style: '', was: '<table style="">' + body + '</table>' },
  ];
  for (const r of rows) assert.equal(written(laidOut(r.style)), r.was, JSON.stringify(r.style));
  const t = laidOut(null);
  T.setColumnWidths(t, [100, 200]);
  assert.equal(written(t), '<table style="table-layout: fixed; width: 300pt;"><colgroup><col style="width:33.333%"><col style="width:66.667%"></colgroup>' + body + '</table>');
});
