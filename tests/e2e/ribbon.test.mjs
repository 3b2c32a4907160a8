// The ribbon in the real window: narrowing the window sheds controls into the groups' Mores and
// widening brings them back, with the same arrangement at each width both ways.
import test from 'node:test';
import assert from 'node:assert/strict';
import { missing, startEditor, endEditor, sleep } from './session.mjs';

// The whole arrangement of every panel, group by group: which controls sit in the group's More
// and in what order, whether the group is folded to one button, its label hidden, which of its
// rows are hidden and whether its More shows; and whether the panel scrolls.
const ARRANGEMENT = `const name = (el) => el.id || (el.getAttribute('data-style') ? 'style:' + el.getAttribute('data-style') : el.className);
  const out = {};
  for (const p of document.querySelectorAll('.ribbon-panel')) {
    const groups = Array.from(p.querySelectorAll('.ribbon-group')).map((g) => {
      const more = g.querySelector('[data-more-menu]') && g.querySelector('[data-more-menu]').closest('details');
      const shed = more ? Array.from(more.querySelectorAll('.more-shed > *')).map(name) : [];
      const label = g.querySelector(':scope > .ribbon-group-label');
      const rows = Array.from(g.querySelectorAll('.ribbon-row')).map((r) => (r.hidden ? 'h' : 's')).join('');
      return [shed.join(','), more && more.classList.contains('collapsed') ? 'folded' : '', label && label.hidden ? 'nolabel' : '', rows, more && more.hidden ? 'nomore' : ''].join('/');
    });
    out[p.dataset.tab] = { groups, overflowing: p.classList.contains('ribbon-overflowing') };
  }
  return JSON.stringify(out);`;

async function settled(driver) {
  // The fitting runs on the next frame after the ribbon's size changes; wait until it holds still.
  let last = null;
  for (let i = 0; i < 40; i++) {
    await sleep(60);
    const now = await driver.execute(ARRANGEMENT);
    if (now === last) return now;
    last = now;
  }
  return last;
}

async function atWidth(driver, width) {
  // The window goes down to its smallest width; narrower than that the editor itself is narrowed,
  // which the fitting sees the same way (it watches the ribbon's own size).
  const outer = Math.max(width, 720);
  await driver.request('POST', driver.s('/window/rect'), { width: outer, height: 860 });
  await driver.waitFor(`return window.innerWidth === ${outer};`, 10000);
  // The virtual display draws no frames unless asked, so the engine's own resize event (sent with
  // the next frame) stands in here as a dispatched one.
  await driver.execute(`document.getElementById('editor').style.width = arguments[0] < 720 ? arguments[0] + 'px' : '';
    window.dispatchEvent(new Event('resize')); return true;`, [width]);
  return settled(driver);
}

test('narrowing the window to 600 px and widening it again gives the same ribbon at every width', { skip: missing, timeout: 180000 }, async () => {
  const s = await startEditor({}, {});
  const driver = s.driver;
  try {
    const widths = [1600, 1360, 1200, 1100, 1000, 900, 820, 760, 720, 680, 640, 600];
    const down = [];
    for (const w of widths) down.push(await atWidth(driver, w));
    const up = [];
    for (const w of widths.slice().reverse()) up.push(await atWidth(driver, w));
    up.reverse();
    widths.forEach((w, i) => assert.deepEqual(JSON.parse(up[i]), JSON.parse(down[i]), 'at ' + w + ' px'));
    // The Home tab holds everything in place at full width, and sheds more at every narrower step
    // until it cannot: the steps really are different arrangements.
    const shedCount = (a) => JSON.parse(a).home.groups.reduce((n, g) => n + (g.split('/')[0] ? g.split('/')[0].split(',').length : 0), 0);
    assert.equal(shedCount(down[0]), 0, down[0]);
    const counts = down.map(shedCount);
    for (let i = 1; i < counts.length; i++) assert.ok(counts[i] >= counts[i - 1], 'shed at ' + widths.join(',') + ': ' + counts.join(','));
    assert.ok(counts[counts.length - 1] >= 16, 'at 600 px at least sixteen controls are in Mores: ' + counts.join(','));
    // Exactly one element answers to each id whatever the width.
    const ids = await driver.execute(`const seen = {}; for (const el of document.querySelectorAll('[id]')) seen[el.id] = (seen[el.id] || 0) + 1; return Object.entries(seen).filter(([k, n]) => n > 1);`);
    assert.deepEqual(ids, []);
  } finally {
    await endEditor(s);
  }
});

test('a group that gave up every control shows one button with its name, and a hidden control never appears in a More', { skip: missing, timeout: 120000 }, async () => {
  const s = await startEditor();
  const driver = s.driver;
  try {
    await driver.execute(`document.getElementById('btn-strike').style.display = 'none'; return true;`);
    await atWidth(driver, 420);
    const r = await driver.execute(`const out = {};
      out.strikeInMore = !!document.getElementById('btn-strike').closest('.more-shed');
      const folded = Array.from(document.querySelectorAll('.ribbon-panel[data-tab="home"] details.group-more.collapsed > summary .more-name')).map((n) => n.textContent);
      out.folded = folded;
      return out;`);
    assert.equal(r.strikeInMore, false);
    assert.ok(r.folded.length > 0, 'a folded group at 420 px');
    for (const name of r.folded) assert.ok(['Clipboard', 'Font', 'Paragraph', 'Styles', 'Editing'].includes(name), name);
  } finally {
    await endEditor(s);
  }
});

test('a collapsed ribbon drops its panel over the document, which neither moves nor resizes', { skip: missing, timeout: 120000 }, async () => {
  const s = await startEditor();
  const driver = s.driver;
  try {
    const box = `const r = document.getElementById('doc-scroll').getBoundingClientRect(); return [r.top, r.height];`;
    const expanded = await driver.execute(box);
    await driver.execute(`document.querySelector('.ribbon-collapse-btn').click(); return true;`);
    await driver.waitFor(`return document.querySelector('.ribbon').classList.contains('is-collapsed');`);
    await sleep(200);
    const collapsed = await driver.execute(box);
    assert.ok(collapsed[0] < expanded[0], 'the document takes the panel\'s room: ' + collapsed + ' / ' + expanded);
    await driver.execute(`document.querySelector('.ribbon-tab[data-tab="insert"]').click(); return true;`);
    await driver.waitFor(`return document.querySelector('.ribbon').classList.contains('is-open');`);
    await sleep(200);
    assert.deepEqual(await driver.execute(box), collapsed, 'the overlay leaves the document where it was');
    const over = await driver.execute(`const p = document.querySelector('.ribbon-panel[data-tab="insert"]').getBoundingClientRect();
      const d = document.getElementById('doc-scroll').getBoundingClientRect(); return p.height > 40 && p.bottom > d.top;`);
    assert.equal(over, true, 'the panel shows over the document');
    // File opens its page and takes the overlay away.
    await driver.execute(`document.querySelector('.ribbon-tab[data-tab="file"]').click(); return true;`);
    await driver.waitFor(`return !document.querySelector('.ribbon').classList.contains('is-open');`);
  } finally {
    await endEditor(s);
  }
});
