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
  // Word's own values for these (in HSL luminance, truncated).
  assert.equal(TS.themed('4472C4', 'accent1', '33', null), 'D9E2F3');
  assert.equal(TS.themed('DAE3F3', 'accent1', '33', null), 'DAE3F3');
  assert.equal(TS.themed('4472C4', 'accent1', null, '80'), '1F3864');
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
  assert.equal(g.cond.band1Horz.fill, '#D9E2F3');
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
  assert.doesNotMatch(plain, /#4472C4|#D9E2F3/);
  const looked = TS.css([GRID], [['Grid', 0x20, 0], ['Grid', 0x20, 1]]);
  assert.ok(looked.includes('.flow table[data-tavlen-table-style="Grid"][data-tavlen-look="32"]:where(:not([data-tavlen-cont])) > :where(' +
    'tbody:first-of-type:not(thead ~ tbody)) > :where(tr:first-child) > :where(td,th){background-color:#4472C4;font-weight:bold;color:#FFFFFF}'), looked);
  // Row stripes skip the header row and carry on across a cut.
  assert.ok(looked.includes(':where(:not([data-tavlen-row-offset])) > :where(tbody:first-of-type:not(thead ~ tbody)) > :where(tr:nth-child(2n+0)) > :where(td,th){background-color:#D9E2F3}'), looked);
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
  assert.equal(cs('b1').backgroundColor, 'rgb(217, 226, 243)');
  assert.ok(['transparent', 'rgba(0, 0, 0, 0)'].includes(cs('b2').backgroundColor));
});

test('a shading\'s pattern mixes its colour into the fill; nil and auto leave the cell clear', { skip: NO_DOM }, () => {
  dom();
  const cases = [
    ['<w:shd w:val="clear" w:color="auto" w:fill="4472C4"/>', '#4472C4'],
    ['<w:shd w:val="nil"/>', 'transparent'],
    ['<w:shd w:val="clear" w:color="auto" w:fill="auto"/>', 'transparent'],
    ['<w:shd w:val="pct20" w:color="000000" w:fill="FFFFFF"/>', '#CCCCCC'],
    ['<w:shd w:val="pct5" w:color="auto" w:fill="auto"/>', '#F2F2F2'],
    ['<w:shd w:val="pct50" w:color="FF0000" w:fill="0000FF"/>', '#800080'],
    ['<w:shd w:val="solid" w:color="112233" w:fill="auto"/>', '#112233'],
    ['<w:shd w:val="solid" w:color="auto" w:fill="ABCDEF"/>', '#ABCDEF'],
    ['<w:shd w:val="horzStripe" w:color="000000" w:fill="00FF00"/>', '#00FF00'],
    // The pattern colour of a theme: the stock accent1 at tint 33 over white, a fifth of it.
    ['<w:shd w:val="pct20" w:color="4472C4" w:themeColor="accent1" w:themeTint="33" w:fill="FFFFFF"/>', '#F7F9FD'],
  ];
  const styles = TS.parse(cases.map(([shd], i) => style('S' + i, '<w:tblStylePr w:type="band1Horz"><w:tcPr>' + shd + '</w:tcPr></w:tblStylePr>')));
  cases.forEach(([shd, want], i) => assert.equal(styles.get('S' + i).cond.band1Horz.fill, want, shd));
});

test('which cells take which part of a style, by the table\'s look', { skip: NO_DOM }, () => {
  const fill = (hex) => '<w:tcPr><w:shd w:val="clear" w:color="auto" w:fill="' + hex + '"/></w:tcPr>';
  const part = (type, inside) => '<w:tblStylePr w:type="' + type + '">' + inside + '</w:tblStylePr>';
  const LOOKED = style('Looked', '<w:rPr><w:color w:val="111111"/></w:rPr>'
    + part('band1Vert', '<w:rPr><w:i/></w:rPr>') + part('band1Horz', fill('BBBB01')) + part('band2Horz', fill('BBBB02'))
    + part('firstRow', '<w:rPr><w:color w:val="FFFFFF"/></w:rPr>' + fill('C00001')) + part('lastRow', fill('C00002'))
    + part('firstCol', '<w:rPr><w:color w:val="0000F1"/></w:rPr>') + part('lastCol', '<w:rPr><w:color w:val="0000F2"/></w:rPr>')
    + part('nwCell', fill('D00001')) + part('neCell', fill('D00002')) + part('swCell', fill('D00003')) + part('seCell', fill('D00004')));
  const rows = [0, 1, 2, 3, 4].map((r) => '<tr>' + [0, 1, 2, 3].map((c) => '<td id="r' + r + 'c' + c + '">x</td>').join('') + '</tr>').join('');
  const none = 'rgba(0, 0, 0, 0)';
  const rgb = (hex) => 'rgb(' + [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ') + ')';
  // [look, cell, fill, colour, italic]
  const cases = [
    // Header row and first column, rows banded, columns not (Word's usual 04A0).
    [0x04A0, 'r0c0', 'D00001', 'FFFFFF', false], [0x04A0, 'r0c1', 'C00001', 'FFFFFF', false],
    [0x04A0, 'r1c0', 'BBBB01', '0000F1', false], [0x04A0, 'r1c1', 'BBBB01', '111111', false],
    [0x04A0, 'r2c2', 'BBBB02', '111111', false], [0x04A0, 'r4c3', 'BBBB02', '111111', false],
    // All four edges and both bands: row bands over column bands, corners over rows.
    [0x01E0, 'r0c3', 'D00002', 'FFFFFF', true], [0x01E0, 'r1c1', 'BBBB01', '111111', true],
    [0x01E0, 'r2c2', 'BBBB02', '111111', false], [0x01E0, 'r3c3', 'BBBB01', '0000F2', true],
    [0x01E0, 'r4c0', 'D00003', '0000F1', false], [0x01E0, 'r4c3', 'D00004', '0000F2', true], [0x01E0, 'r4c1', 'C00002', '111111', true],
    // Header and total rows without the columns: no corners.
    [0x0060, 'r0c0', 'C00001', 'FFFFFF', true], [0x0060, 'r4c3', 'C00002', '111111', false], [0x0060, 'r1c0', 'BBBB01', '111111', true],
    // Everything switched off, and no look at all: the whole table alone.
    [0x0600, 'r0c0', null, '111111', false], [0x0600, 'r1c1', null, '111111', false],
    [null, 'r0c0', null, '111111', false], [null, 'r4c3', null, '111111', false],
  ];
  for (const look of [...new Set(cases.map((c) => c[0]))]) {
    const win = dom('<html><head><style id="s"></style></head><body><article class="flow" id="flow"><table data-tavlen-table-style="Looked"'
      + (look === null ? '' : ' data-tavlen-look="' + look + '"') + '><tbody>' + rows + '</tbody></table></article></body></html>');
    const d = win.document;
    d.getElementById('s').textContent = TS.css([LOOKED], TS.usageOf(d.getElementById('flow')));
    for (const [l, id, fillHex, colour, italic] of cases.filter((c) => c[0] === look)) {
      const cs = win.getComputedStyle(d.getElementById(id));
      const what = 'look ' + l + ' cell ' + id;
      assert.ok([fillHex ? rgb(fillHex) : none, ...(fillHex ? [] : ['transparent'])].includes(cs.backgroundColor), what + ' fill ' + cs.backgroundColor);
      assert.equal(cs.color, rgb(colour), what + ' colour');
      assert.equal(cs.fontStyle === 'italic', italic, what + ' italic');
    }
  }
});

test('a part\'s underline with its colour and its paragraph alignment reach its cells', { skip: NO_DOM }, () => {
  const HEAD = style('Head', '<w:tblStylePr w:type="firstRow"><w:pPr><w:jc w:val="center"/></w:pPr>'
    + '<w:rPr><w:u w:val="single" w:color="4472C4" w:themeColor="accent1" w:themeShade="80"/></w:rPr></w:tblStylePr>'
    + '<w:tblStylePr w:type="lastRow"><w:pPr><w:jc w:val="end"/></w:pPr><w:rPr><w:u w:val="none"/></w:rPr></w:tblStylePr>');
  const win = dom('<html><head><style id="s"></style></head><body><article class="flow" id="flow"><table data-tavlen-table-style="Head" data-tavlen-look="96"><tbody>'
    + '<tr><td id="h">h</td></tr><tr><td id="m">m</td></tr><tr><td id="t" style="text-align:left">t</td></tr></tbody></table></article></body></html>');
  const d = win.document;
  d.getElementById('s').textContent = TS.css([HEAD], TS.usageOf(d.getElementById('flow')));
  const cs = (id) => win.getComputedStyle(d.getElementById(id));
  assert.equal(cs('h').textAlign, 'center');
  assert.equal(cs('h').textDecorationLine, 'underline');
  assert.ok(['rgb(31, 56, 100)', '#1F3864'].includes(cs('h').textDecorationColor), cs('h').textDecorationColor);
  assert.notEqual(cs('m').textDecorationLine, 'underline');
  // The cell's own alignment stands over the style's.
  assert.equal(cs('t').textAlign, 'left');
});
