// How the page draws what a Word file's paragraphs ask for, measured in the real engine: code
// paragraphs in a row share one box, and a tab with no stops of its own reaches the next default stop.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { binary, sharedEditor } from './session.mjs';

const missing = fs.existsSync(binary) ? false : `the binary ${binary} is not built`;
const editor = sharedEditor(test);

// Sets the flow, lays it out and returns what `measure` (a function body over `d`, the page's
// document, and `f`, the flow) gives.
function measured(driver, flow, measure) {
  return driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    const f = d.getElementById('flow');
    f.innerHTML = arguments[0];
    window.Tavlen.repaginate();
    return (function (d, f) { ${measure} })(d, f);`, [flow]);
}

test('three code paragraphs make one box: one border above, one below, no padding between', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  const lines = ['x = 1', 'y = 2', 'z = 3'].map((t) => `<p class="s-code">${t}</p>`).join('');
  const r = await measured(driver, '<p class="s-body">Before.</p>' + lines + '<p class="s-body">After.</p>', `
    const codes = Array.from(f.querySelectorAll('.s-code'));
    const st = codes.map((c) => d.defaultView.getComputedStyle(c));
    const box = codes.map((c) => c.getBoundingClientRect());
    return { tops: st.map((s) => s.borderTopWidth), bottoms: st.map((s) => s.borderBottomWidth),
      gaps: box.slice(1).map((b, i) => b.top - box[i].bottom),
      heights: box.map((b) => b.height), lineHeight: parseFloat(st[1].lineHeight) };`);
  assert.deepEqual(r.tops.map((w) => w !== '0px'), [true, false, false], JSON.stringify(r));
  assert.deepEqual(r.bottoms.map((w) => w !== '0px'), [false, false, true], JSON.stringify(r));
  for (const g of r.gaps) assert.ok(Math.abs(g) < 0.5, `a gap of ${g}px between the lines of one listing`);
  // The middle line is a line and nothing more.
  assert.ok(Math.abs(r.heights[1] - r.lineHeight) < 1, JSON.stringify(r));
});

test('a tab in a paragraph without stops reaches the next half-inch stop', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  const r = await measured(driver, '<p class="s-body">ab<span class="doc-tab">\t</span>c</p><p class="s-body">' +
    'abcdefghijklmnopq<span class="doc-tab">\t</span>c</p>', `
    const out = [];
    for (const p of f.querySelectorAll('p')) {
      const tab = p.querySelector('.doc-tab');
      const left = p.getBoundingClientRect().left;
      out.push([tab.getBoundingClientRect().left - left, tab.getBoundingClientRect().right - left]);
    }
    return out;`);
  for (const [start, end] of r) {
    const stop = (Math.floor(start / 48 + 0.01) + 1) * 48;
    assert.ok(Math.abs(end - stop) < 1, `a tab from ${start}px ends at ${end}px, not at the stop at ${stop}px`);
  }
});

test('a heading or a paragraph kept with the next does not end a page\'s columns: it goes on to the next page with its next paragraph', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  const kept = [['<h2 class="s-h2">Heading</h2>', 'a heading'], ['<p class="s-body" data-keep-with-next="1">Kept</p>', 'a paragraph kept with the next']];
  for (const [head, why] of kept) {
    // The kept block stands after ever more lines, so that one of them puts it at the foot of
    // the page's last column, where the columns are cut.
    const r = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const f = d.getElementById('flow');
      const out = [];
      for (let k = 30; k < 70; k += 1) {
        f.innerHTML = '<div class="s-columns" data-columns="2">' + '<p class="s-body">line</p>'.repeat(k) + arguments[0] + '<p class="s-body">Next</p>' + '<p class="s-body">line</p>'.repeat(8) + '</div>';
        window.Tavlen.repaginate();
        const all = Array.from(f.querySelectorAll('.s-columns > *'));
        const head = all.find((el) => el.textContent === 'Heading' || el.textContent === 'Kept');
        const next = all.find((el) => el.textContent === 'Next');
        out.push([k, head.parentNode === next.parentNode, f.querySelectorAll('.s-columns').length]);
      }
      return out;`, [head]);
    assert.ok(r.some(([, , pieces]) => pieces > 1), 'the columns run on to a second page: ' + JSON.stringify(r));
    assert.deepEqual(r.filter(([, together]) => !together), [], why + ' ended a page\'s columns');
  }
});
