'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');
const P = load('paginate.js');

test('page geometry in CSS pixels from the manifest page', () => {
  const mm = 96 / 25.4;
  const a4 = P.geometry({});
  assert.equal(a4.size, 'A4');
  assert.ok(Math.abs(a4.width - 210 * mm) < 1e-9);
  assert.ok(Math.abs(a4.contentWidth - 160 * mm) < 1e-9);
  const cases = [
    [{ size: 'Letter', orientation: 'landscape' }, [279.4, 215.9]],
    [{ size: 'Custom', widthMm: 400, heightMm: 100 }, [100, 400]],
    [{ size: 'Custom', widthMm: 10, heightMm: 100 }, [210, 297]],
    [{ size: 'B9' }, [210, 297]],
  ];
  for (const [page, [w, h]] of cases) {
    const g = P.geometry(page);
    assert.deepEqual([g.widthMm, g.heightMm], [w, h], JSON.stringify(page));
  }
  assert.deepEqual(P.geometry({ margins: ['x', -3, 500, 10] }).marginsMm.map((m) => Math.round(m * 10) / 10), [25, 0, 118.8, 10]);
  assert.deepEqual(P.geometry({ margins: [1, 2] }).marginsMm, [25, 25, 25, 25]);
});

test('caret offsets skip generated text, and an offset on a seam goes forward only when asked', { skip: NO_DOM }, () => {
  const win = dom('<body><div id="flow"><p>ab</p><div data-tavlen-generated="notes">NOTE</div><p>cd</p><p></p><p></p></div></body>');
  const flow = win.document.getElementById('flow');
  const ps = flow.querySelectorAll('p');
  assert.equal(P.offsetOf(flow, ps[1].firstChild, 1), 3);
  const back = P.nodeAt(flow, 2, false);
  assert.equal(back.node.data, 'ab');
  assert.equal(back.offset, 2);
  const fwd = P.nodeAt(flow, 2, true);
  assert.equal(fwd.node.data, 'cd');
  assert.equal(fwd.offset, 0);
  assert.deepEqual(P.emptyBlocksAt(flow, 4), [ps[2], ps[3]]);
  assert.equal(P.emptyBlockAt(flow, 4, 9), ps[3]);
});

test('normalise takes the layout\'s spacers out of the author\'s markup', { skip: NO_DOM }, () => {
  const win = dom('<body><div id="flow"><p>a</p><div class="page-gap" data-tavlen-generated="gap"></div><p data-tavlen-sect="">b</p></div></body>');
  const flow = win.document.getElementById('flow');
  P.normalise(flow);
  assert.equal(flow.innerHTML, '<p>a</p><p>b</p>');
});
