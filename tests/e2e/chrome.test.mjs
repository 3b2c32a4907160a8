// The editor's chrome as the engine draws it: the ribbon keeps one height across tabs, the dark
// palette and the ribbon at the bottom stay across a restart, and zoom never scrolls sideways.
import test from 'node:test';
import assert from 'node:assert/strict';
import { missing, startEditor, endEditor, folders } from './session.mjs';

test('every tab shows a panel of the same height, and the File tab wears the brand', { skip: missing, timeout: 60000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    const heights = await driver.execute(`const out = [];
      for (const tab of document.querySelectorAll('.ribbon-tab:not(.contextual):not([data-destination])')) {
        tab.click();
        out.push([tab.dataset.tab, document.querySelector('.ribbon').getBoundingClientRect().height,
          document.querySelector('.ribbon-panel.active').dataset.tab]);
      }
      document.querySelector('.ribbon-tab[data-tab="home"]').click();
      return out;`);
    assert.deepEqual(heights.map((h) => h[0]), ['home', 'insert', 'layout', 'references', 'review', 'view']);
    for (const [tab, height, panel] of heights) {
      assert.equal(panel, tab);
      assert.equal(height, heights[0][1], tab + ' keeps the ribbon height');
    }
    const file = await driver.execute(`const cs = getComputedStyle(document.querySelector('.ribbon-tab[data-destination]'));
      return [cs.backgroundColor, cs.color, cs.fontWeight];`);
    assert.deepEqual(file, ['rgb(35, 136, 255)', 'rgb(7, 32, 51)', '600']);
  } finally {
    await endEditor(session);
  }
});

test('the dark palette and the ribbon at the bottom are kept for the next start', { skip: missing, timeout: 90000 }, async () => {
  const { home } = folders();
  let session = await startEditor({}, { home });
  try {
    await session.driver.execute(`document.getElementById('btn-theme').click();
      const box = document.getElementById('ribbon-bottom'); box.checked = true; box.dispatchEvent(new Event('change'));
      return true;`);
    await session.driver.quit();
    session = await startEditor({}, { home });
    const seen = await session.driver.execute(`const root = getComputedStyle(document.documentElement);
      const rect = (sel) => document.querySelector(sel).getBoundingClientRect();
      return {
        theme: document.documentElement.getAttribute('data-theme'),
        button: document.getElementById('btn-theme').textContent.trim(),
        accent: root.getPropertyValue('--mo-ui-accent').trim(),
        onAccent: root.getPropertyValue('--mo-ui-on-accent').trim(),
        scheme: root.colorScheme,
        bottom: document.getElementById('editor').classList.contains('ribbon-bottom'),
        ticked: document.getElementById('ribbon-bottom').checked,
        order: [rect('.editor-workspace').top < rect('.ribbon').top, rect('.ribbon').bottom <= rect('.status-bar').top + 0.5,
                Math.round(rect('.status-bar').bottom) === innerHeight, rect('.ribbon-content').bottom <= rect('.ribbon-tabs').top + 0.5],
      };`);
    assert.deepEqual(seen, {
      theme: 'dark', button: 'Light mode', accent: '#3399FB', onAccent: '#072033', scheme: 'dark', bottom: true, ticked: true,
      order: [true, true, true, true],
    });
  } finally {
    await endEditor(session);
  }
});

test('at 50% zoom the workspace does not scroll sideways, and the page stays centred', { skip: missing, timeout: 60000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    const seen = await driver.execute(`const z = document.getElementById('zoom-select'); z.value = '0.5';
      z.dispatchEvent(new Event('change'));
      const s = document.getElementById('doc-scroll'); const stage = document.getElementById('doc-stage').getBoundingClientRect();
      const box = s.getBoundingClientRect();
      return [document.getElementById('zoom-label').textContent, s.scrollWidth <= s.clientWidth,
        Math.abs((stage.left - box.left) - (box.right - stage.right - (s.offsetWidth - s.clientWidth))) <= 2];`);
    assert.deepEqual(seen, ['50%', true, true]);
  } finally {
    await endEditor(session);
  }
});
