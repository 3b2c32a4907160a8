'use strict';
// Word's table styles drawn on the page: the rules for the uses of the flow.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');
const TS = load('table-styles.js');

const style = (id, inside, extra) => [id, '<w:style w:type="table" w:styleId="' + id + '"' + (extra || '') + '>' + inside + '</w:style>'];
const border = (edge, val, sz, color) => '<w:' + edge + ' w:val="' + val + '"' + (sz === undefined ? '' : ' w:sz="' + sz + '"') + ' w:color="' + (color || '000000') + '"/>';
const GRID = style('Grid', '<w:tblPr><w:tblStyleRowBandSize w:val="1"/><w:tblBorders>' + border('top', 'single', 4) + border('bottom', 'double', 4)
  + border('insideH', 'single', 1) + border('insideV', 'nil') + '</w:tblBorders><w:tblCellMar><w:left w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr>'
  + '<w:tblStylePr w:type="firstRow"><w:rPr><w:b/><w:color w:val="FFFFFF"/></w:rPr><w:tcPr><w:shd w:val="clear" w:fill="4472C4" w:themeFill="accent1"/></w:tcPr></w:tblStylePr>'
  + '<w:tblStylePr w:type="band1Horz"><w:tcPr><w:shd w:val="clear" w:fill="4472C4" w:themeFill="accent1" w:themeFillTint="33"/></w:tcPr></w:tblStylePr>');

test('theme colours take their tint and shade; worked-out colours stay', () => {
  assert.equal(TS.themed('4472C4', 'accent1', '33', null), 'DAE3F3');
  assert.equal(TS.themed('DAE3F3', 'accent1', '33', null), 'DAE3F3');
  assert.equal(TS.themed('4472C4', 'accent1', null, '80'), '223962');
  assert.equal(TS.themed('4472C4', 'nosuch', '33', null), '4472C4');
  assert.equal(TS.themed('4472C4', 'accent1', null, null), '4472C4');
});

test('a style reads into its whole look, regions and bands; a base is merged under it', { skip: NO_DOM }, () => {
  dom();
  const thin = style('Thin', '<w:basedOn w:val="Grid"/><w:tblPr><w:tblBorders>' + border('insideH', 'dotted', 0, 'FF0000') + '</w:tblBorders></w:tblPr>');
  const styles = TS.parse([GRID, thin, ['bad id', '<w:style/>'], ['X', '<w:style w:type="paragraph" w:styleId="X"/>']]);
  assert.deepEqual(Array.from(styles.keys()), ['Grid', 'Thin']);
  const g = styles.get('Grid');
  assert.deepEqual(g.whole.borders, { top: '0.5pt solid #000000', bottom: '2.25pt double #000000', insideH: '0.25pt solid #000000', insideV: 'none' });
  assert.deepEqual(g.whole.mar, { left: 5.4 });
  assert.equal(g.cond.firstRow.fill, '#4472C4');
  assert.equal(g.cond.firstRow.bold, true);
  assert.equal(g.cond.band1Horz.fill, '#DAE3F3');
  // The base's outer borders with the style's own inner lines.
  const t = styles.get('Thin');
  assert.equal(t.whole.borders.top, '0.5pt solid #000000');
  assert.equal(t.whole.borders.insideH, '0.5pt dotted #FF0000');
  assert.equal(t.cond.firstRow.fill, '#4472C4');
  // Two styles based on each other: the first drawn over the other, the other alone.
  const loop = TS.parse([style('A', '<w:basedOn w:val="B"/><w:rPr><w:i/></w:rPr>'), style('B', '<w:basedOn w:val="A"/><w:rPr><w:b/></w:rPr>')]);
  assert.deepEqual([loop.get('A').whole.bold, loop.get('A').whole.italic], [true, true]);
  assert.deepEqual([loop.get('B').whole.bold, loop.get('B').whole.italic], [true, undefined]);
});

test('uses of the flow: ids checked, repeats once, sorted', { skip: NO_DOM }, () => {
  const win = dom('<body><article class="flow" id="flow">'
    + '<table data-tavlen-table-style="Zed" data-tavlen-look="1184"></table><table data-tavlen-table-style="Grid"></table>'
    + '<table data-tavlen-table-style="Grid" data-tavlen-look="99999"></table><table data-tavlen-table-style="Grid" data-tavlen-look="32" data-tavlen-row-offset="1"></table>'
    + '<table data-tavlen-table-style="a b"></table><table data-tavlen-table-style="Zed" data-tavlen-look="1184"></table></article></body>');
  assert.deepEqual(TS.usageOf(win.document.getElementById('flow')), [['Grid', null, 0], ['Grid', 32, 1], ['Zed', 1184, 0]]);
});

test('the rules: whole table only without a look; header row and bands with one', { skip: NO_DOM }, () => {
  dom();
  assert.equal(TS.css([], [['Grid', 32, 0]]), '');
  assert.equal(TS.css([GRID], []), '');
  const plain = TS.css([GRID], [['Grid', null, 0]]);
  assert.match(plain, /table\[data-tavlen-table-style="Grid"\]:not\(\[data-tavlen-look\]\)/);
  assert.doesNotMatch(plain, /#4472C4|#DAE3F3/);
  const looked = TS.css([GRID], [['Grid', 0x20, 0], ['Grid', 0x20, 1]]);
  assert.ok(looked.includes('.flow table[data-tavlen-table-style="Grid"][data-tavlen-look="32"]:where(:not([data-tavlen-cont])) > :where(' +
    'tbody:first-of-type:not(thead ~ tbody)) > :where(tr:first-child) > :where(td,th){background-color:#4472C4;font-weight:bold;color:#FFFFFF}'), looked);
  // Row stripes skip the header row and carry on across a cut.
  assert.ok(looked.includes(':where(:not([data-tavlen-row-offset])) > :where(tbody:first-of-type:not(thead ~ tbody)) > :where(tr:nth-child(2n+0)) > :where(td,th){background-color:#DAE3F3}'), looked);
  assert.ok(looked.includes(':where([data-tavlen-row-offset="1"]) > :where(tbody:first-of-type:not(thead ~ tbody)) > :where(tr:nth-child(2n+1))'), looked);
  assert.ok(looked.includes('{padding-left:5.4pt}'));
});

test('the rules paint a real table: header fill, bands, borders; a cell\'s own border stays', { skip: NO_DOM }, () => {
  const win = dom('<html><head><style id="s"></style></head><body><article class="flow" id="flow"><table data-tavlen-table-style="Grid" data-tavlen-look="32"><tbody>'
    + '<tr><td id="h">h</td><td>h2</td></tr><tr><td id="b1">1</td><td>x</td></tr><tr><td id="b2" style="border-top:3pt solid red">2</td><td>y</td></tr></tbody></table></article></body></html>');
  const d = win.document;
  d.getElementById('s').textContent = TS.css([GRID], TS.usageOf(d.getElementById('flow')));
  const cs = (id) => win.getComputedStyle(d.getElementById(id));
  assert.equal(cs('h').backgroundColor, 'rgb(68, 114, 196)');
  assert.equal(cs('h').fontWeight, 'bold');
  assert.equal(cs('b1').backgroundColor, 'rgb(218, 227, 243)');
  assert.ok(['transparent', 'rgba(0, 0, 0, 0)'].includes(cs('b2').backgroundColor));
});
