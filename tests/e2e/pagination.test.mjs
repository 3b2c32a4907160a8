// Pagination in the product's own engine: the real binary, a generated long document, cuts and
// merges, and the rules that only a real layout can show.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { binary, sharedEditor, press, typeText, FRAME } from './session.mjs';
import { longFlow } from './longdoc.mjs';

const missing = fs.existsSync(binary) ? false : `the binary ${binary} is not built`;

// Puts `html` in the document frame's flow and runs `body` (a function body given `f`, the flow,
// `d`, its document, and `P`, the paginator) in the page.
async function inFlow(driver, html, body) {
  return driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const f = d.getElementById('flow');
    const P = window.Paginate; if (arguments[0] !== null) f.innerHTML = arguments[0];
    return (function () { ${body} })();`, [html]);
}

const editor = sharedEditor(test);

// Puts `html` in the flow and lays it out, again once its faces have loaded.
async function laidOut(driver, html) {
  await driver.execute(`${FRAME} f.innerHTML = arguments[0]; window.Tavlen.repaginate(); return true;`, [html]);
  await driver.execute(`${FRAME} return d.fonts.ready.then(() => { window.Tavlen.repaginate(); return true; });`);
}

// Sets the paginator's `settings` for the test `t`, and puts back what they were after it.
async function settingFor(driver, t, settings) {
  const was = await driver.execute(`const was = {}; for (const [k, v] of Object.entries(arguments[0])) { was[k] = window.Paginate[k]; window.Paginate[k] = v; } return was;`, [settings]);
  t.after(() => driver.execute(`Object.assign(window.Paginate, arguments[0]); return true;`, [was]));
}

test('a 300-page document: the same page count on every pass, and fifty passes leave the markup byte for byte', { skip: missing, timeout: 800000 }, async () => {
  const driver = await editor();
  await inFlow(driver, longFlow(300), `window.__before = f.innerHTML; window.__counts = []; window.__again = 0; return true;`);
  // Faces first used by the new text, or by its pieces once it is cut into pages, load after
  // the layout that first uses them: the counted passes begin once a pass has loaded no face.
  for (let i = 0, faces = -1; i < 10; i++) {
    const loaded = await inFlow(driver, null, `P.repaginate(f, P.geometry({}), { gap: 24, keepCaret: false });
      return d.fonts.ready.then(() => Array.from(d.fonts).filter((x) => x.status === 'loaded').length);`);
    if (loaded === faces) break;
    faces = loaded;
  }
  // One pass per call: a call must answer within the driver's script time limit, even on a
  // loaded machine.
  for (let i = 0; i < 50; i++) {
    await inFlow(driver, null, `const g = P.geometry({});
      const r = P.repaginate(f, g, { gap: 24, keepCaret: false }); window.__counts.push(r.pages); if (r.again) window.__again++;
      return true;`);
  }
  const r = await inFlow(driver, null, `
    const cut = f.querySelectorAll('[data-tavlen-cont]').length;
    const ids = f.querySelectorAll('[data-tavlen-cont][data-block-id], [data-tavlen-cont][data-merged-ids]').length;
    const written = P.normalise(f.cloneNode(true)).innerHTML;
    return { passes: window.__counts.length, counts: Array.from(new Set(window.__counts)), all: window.__counts, same: written === window.__before, cut, ids };`);
  assert.equal(r.passes, 50);
  assert.equal(r.counts.length, 1, 'page counts ' + r.counts.join(', ') + ' (the counted passes: ' + r.all.join(' ') + ')');
  assert.ok(r.counts[0] >= 250 && r.counts[0] <= 340, 'pages ' + r.counts[0]);
  assert.ok(r.cut > 50, 'blocks cut at page ends: ' + r.cut);
  assert.equal(r.ids, 0);
  assert.equal(r.same, true);
});

test('a spacer is as tall in the engine as the pass counts it, a height just under a whole 64th of a pixel too', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  const rows = await inFlow(driver, '<p>x</p>', `const out = [];
    for (const v of [204.4218749999, 12.0156249999, 1000.015624999, 204.425935, 204.4218, 0.0000001, 233.47281]) {
      const g = d.createElement('div'); g.style.height = v + 'px'; f.appendChild(g);
      out.push([v, g.getBoundingClientRect().height, P.gapHeight(v)]); g.remove();
    }
    return out;`);
  assert.deepEqual(rows.filter(([, engine, counted]) => engine !== counted), []);
});

test('a pass in the exact way and a fast pass give the same pages and the same starts', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  const r = await inFlow(driver, longFlow(40, 11), `
    const g = P.geometry({});
    const texts = (r) => r.startsWith.map((el) => el.tagName + ':' + el.textContent.slice(0, 30));
    const fast = P.repaginate(f, g, { gap: 24, keepCaret: false });
    const a = texts(fast), pa = fast.pages;
    const exact = P.repaginate(f, g, { gap: 24, keepCaret: false, exact: true });
    const b = texts(exact);
    const gaps = Array.from(f.querySelectorAll('.page-gap')).map((x) => parseFloat(x.style.height));
    const fast2 = P.repaginate(f, g, { gap: 24, keepCaret: false });
    const gaps2 = Array.from(f.querySelectorAll('.page-gap')).map((x) => parseFloat(x.style.height));
    const gapsSame = gaps.length === gaps2.length && gaps.every((h, i) => Math.abs(h - gaps2[i]) < 0.05);
    return { firstDiff: a.map((x, i) => [i, x, b[i]]).filter(([i, x, y]) => x !== y).slice(0, 3), pa, pe: exact.pages, same: JSON.stringify(a) === JSON.stringify(b), gapsSame, again: !!fast.again || !!fast2.again, diff: gaps.map((h, i) => [h, gaps2[i]]).filter(([x, y]) => Math.abs(x - y) >= 0.05).slice(0, 5), n: [gaps.length, gaps2.length] };`);
  assert.equal(r.pa, r.pe);
  assert.equal(r.same, true, JSON.stringify(r.firstDiff));
  assert.equal(r.gapsSame, true, JSON.stringify(r));
  assert.equal(r.again, false);
});

test('a block that ends a hair from the foot far down a long document ends its page as a pass in the exact way ends it, whatever spacers the pass holds above it', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  // The last pages of a long document that was edited, after one block as tall as the pages
  // before them: a paragraph on the last page but one ends 0.003 px short of what the foot allows.
  const html = fs.readFileSync(new URL('./fixtures/block-a-hair-from-the-foot.html', import.meta.url), 'utf8');
  const r = await inFlow(driver, html, `
    const g = P.geometry({});
    const texts = (res) => res.startsWith.map((el) => el.tagName + ':' + el.textContent.slice(0, 30));
    const fast = P.repaginate(f, g, { gap: 24, keepCaret: false });
    const a = [fast.pages, texts(fast)];
    const exact = P.repaginate(f, g, { gap: 24, keepCaret: false, exact: true });
    return [a, [exact.pages, texts(exact)]];`);
  assert.deepEqual(r[0], r[1]);
});

test('paragraphs that begin with a line break are cut at the page foot in one pass, as the exact way cuts them', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  const html = longFlow(6, 13).replace(/<p class="s-body">/g, '<p class="s-body"><br>');
  const r = await inFlow(driver, html, `
    const g = P.geometry({});
    const texts = (res) => res.startsWith.map((el) => (el.hasAttribute('data-tavlen-cont') ? '+' : '') + el.tagName + ':' + el.textContent.slice(0, 30));
    const fast = P.repaginate(f, g, { gap: 24, keepCaret: false });
    const a = [fast.pages, texts(fast)];
    const exact = P.repaginate(f, g, { gap: 24, keepCaret: false, exact: true });
    return { again: fast.again || null, a, b: [exact.pages, texts(exact)] };`);
  assert.ok(r.a[1].some((t) => t.startsWith('+P')), 'a paragraph is cut: ' + JSON.stringify(r.a[1]));
  assert.equal(r.again, null, JSON.stringify(r.again));
  assert.deepEqual(r.a, r.b);
});

test('every page starts at its page top: the block after each page-starting spacer begins there, its space before dropped where the text ran on', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  const r = await inFlow(driver, longFlow(20, 3), `
    const g = P.geometry({});
    const res = P.repaginate(f, g, { gap: 24, keepCaret: false });
    const top = f.getBoundingClientRect().top;
    const off = [];
    let i = 0;
    for (const gap of f.querySelectorAll('.page-gap[data-page-start]')) {
      i++;
      const pageTop = i * (g.height + 24) + g.top;
      let next = P.nextTop(gap);
      while (next && next.hasAttribute('data-tavlen-generated')) next = P.nextTop(next);
      // Spacers are as tall as the engine lays them out, to a 64th of a pixel.
      const at = next.getBoundingClientRect().top - top - pageTop;
      off.push(Math.abs(at) < 0.05 ? 0 : at);
    }
    // no block crosses the foot of its page
    const over = [];
    for (const el of window.Paginate.tops(f)) {
      if (el.hasAttribute('data-tavlen-generated')) continue;
      const b = el.getBoundingClientRect();
      const y0 = b.top - top, y1 = b.bottom - top;
      const page = Math.floor(y0 / (g.height + 24));
      const foot = page * (g.height + 24) + g.height - g.bottom;
      if (y1 > foot + 1) over.push(el.tagName + ' ' + (y1 - foot).toFixed(1));
    }
    return { pages: res.pages, off: Array.from(new Set(off)), over };`);
  assert.deepEqual(r.off, [0]);
  assert.deepEqual(r.over, []);
});

// Random words from a seed, and the draw they come from.
function seededWords(seed) {
  const words = 'lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et dolore magna aliqua'.split(' ');
  const rnd = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
  const text = (n) => Array.from({ length: n }, () => words[Math.floor(rnd() * words.length)]).join(' ');
  return { rnd, text };
}

// Paragraphs between short and long lists whose items have margins of their own.
function listsWithMargins(top, bottom, seed) {
  const { rnd, text } = seededWords(seed);
  let html = '';
  for (let i = 0; i < 40; i++) {
    const tag = i % 2 ? 'ol' : 'ul';
    const items = i % 4 < 2 ? 1 + Math.floor(rnd() * 3) : 6 + Math.floor(rnd() * 10);
    html += '<p>' + text(40 + Math.floor(rnd() * 60)) + '</p><' + tag + '>';
    for (let k = 0; k < items; k++) html += '<li style="margin-top:' + top + 'px;margin-bottom:' + bottom + 'px">' + text(8 + Math.floor(rnd() * 30)) + '</li>';
    html += '</' + tag + '>';
  }
  return html;
}

// Paragraphs between short and long tables with margins of their own.
function tablesWithMargins(top, bottom, seed) {
  const { rnd, text } = seededWords(seed);
  let html = '';
  for (let i = 0; i < 30; i++) {
    const rows = i % 3 ? 6 + Math.floor(rnd() * 14) : 1 + Math.floor(rnd() * 2);
    html += '<p class="s-body">' + text(30 + Math.floor(rnd() * 60)) + '</p><table style="margin-top:' + top + 'px;margin-bottom:' + bottom + 'px"><tbody>';
    for (let k = 0; k < rows; k++) html += '<tr><td>' + text(2 + Math.floor(rnd() * 6)) + '</td><td>' + text(4 + Math.floor(rnd() * 20)) + '</td></tr>';
    html += '</tbody></table>';
  }
  return html;
}

// A fast pass over `html` keeps its guesses and gives the pages, starts and spacers of a pass in
// the exact way, and cuts a block of one of `tags` on the way.
async function fastMatchesExact(driver, html, what, tags) {
  const r = await inFlow(driver, html, `
    const g = P.geometry({});
    const texts = (x) => x.startsWith.map((el) => (el.hasAttribute('data-tavlen-cont') ? '+' : '') + el.tagName + ':' + el.textContent.slice(0, 24));
    const gaps = () => Array.from(f.querySelectorAll('.page-gap')).map((x) => parseFloat(x.style.height));
    const fast = P.repaginate(f, g, { gap: 24, keepCaret: false });
    const a = { pages: fast.pages, starts: texts(fast), gaps: gaps() };
    const exact = P.repaginate(f, g, { gap: 24, keepCaret: false, exact: true });
    const b = { pages: exact.pages, starts: texts(exact), gaps: gaps() };
    return { again: fast.again || null, a, b };`);
  assert.equal(r.again, null, what + ': ' + JSON.stringify(r.again));
  assert.deepEqual([r.a.pages, r.a.starts], [r.b.pages, r.b.starts], what);
  assert.deepEqual(r.a.gaps.map((h, i) => Math.abs(h - r.b.gaps[i]) < 0.05), r.b.gaps.map(() => true), what);
  assert.ok(r.a.starts.some((s) => tags.some((t) => s.startsWith('+' + t + ':'))), what + ': a block is cut');
}

test('lists whose items have margins of their own, moved whole to a page or cut at its end: a fast pass keeps its guesses and gives the pages of a pass in the exact way', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  // An item's margin meets the spacer through the list's own edge; before a cut, a copy measured
  // with an empty spacer between its pieces let the margins either side collapse into one.
  for (const [top, bottom] of [[8, 4], [6, 0], [0, 6], [14, 14]]) {
    for (const seed of [3, 11]) {
      await fastMatchesExact(driver, listsWithMargins(top, bottom, seed * 1000 + top * 7 + bottom), `items ${top}/${bottom} px, seed ${seed}`, ['UL', 'OL']);
    }
  }
});

test('tables with margins of their own, cut at page ends: a fast pass gives the pages and spacers of a pass in the exact way', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  // The piece cut off a table meets the spacer with the table's own margins, taken before the cut.
  for (const [top, bottom] of [[10, 4], [0, 12], [16, 16], [0, 0]]) {
    await fastMatchesExact(driver, tablesWithMargins(top, bottom, 7000 + top * 13 + bottom), `tables ${top}/${bottom} px`, ['TABLE']);
  }
});

test('cuts at page ends: a table repeats its header row, a numbered list numbers on, a long word is cut inside', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  let rows = '';
  for (let i = 1; i <= 150; i++) rows += '<tr><td>row ' + i + '</td><td>value</td></tr>';
  let items = '';
  for (let i = 1; i <= 80; i++) items += '<li>item ' + i + '</li>';
  const html = '<p class="s-body">Before the table.</p><table><thead><tr><th>Name</th><th>Value</th></tr></thead><tbody>' + rows + '</tbody></table>' +
    '<ol start="10">' + items + '</ol>' + '<p class="s-body">' + 'x'.repeat(8000) + '</p>';
  const r = await inFlow(driver, html, `
    const g = P.geometry({});
    const before = f.innerHTML;
    const res = P.repaginate(f, g, { gap: 24, keepCaret: false });
    const tables = window.Paginate.tops(f).filter((e) => e.tagName === 'TABLE');
    const lists = window.Paginate.tops(f).filter((e) => e.tagName === 'OL');
    const long = window.Paginate.tops(f).filter((e) => e.tagName === 'P').filter((p) => /^x+$/.test(p.textContent));
    const out = {
      pages: res.pages,
      tables: tables.length,
      headers: tables.map((t) => t.querySelectorAll('thead tr').length),
      firstRows: tables.map((t) => t.querySelector('tbody tr td').textContent),
      starts: lists.map((l) => l.getAttribute('start')),
      firstItems: lists.map((l) => l.firstElementChild.textContent),
      longPieces: long.length,
    };
    out.same = P.normalise(f.cloneNode(true)).innerHTML === before;
    return out;`);
  assert.ok(r.tables >= 3, 'table pieces ' + r.tables);
  assert.deepEqual(new Set(r.headers), new Set([1]));
  assert.equal(r.firstRows[0], 'row 1');
  // each list piece numbers on from the items before it
  r.starts.forEach((s, i) => { if (i) assert.equal(Number(s), 10 + Number(/\d+/.exec(r.firstItems[i])[0]) - 1); });
  assert.ok(r.longPieces >= 2, 'a word longer than a line is cut inside');
  assert.equal(r.same, true);
});

test('a table cut inside cells merged down: the cells after them keep their columns on the next page, and the markup comes back whole', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  // Groups of twelve rows whose first and third cells are merged down, so that each page ends
  // inside a group.
  let rows = '';
  for (let g = 1; g <= 12; g++) {
    for (let i = 0; i < 12; i++) {
      const merged = (text) => (i === 0 ? '<td rowspan="12">' + text + '</td>' : '');
      rows += '<tr>' + merged('group ' + g) + '<td>row ' + g + '.' + i + '</td>' + merged('side ' + g) + '<td>value</td></tr>';
    }
  }
  const html = '<p class="s-body">Before the table.</p><table style="table-layout:fixed;width:400px"><tbody>' + rows + '</tbody></table>';
  const r = await inFlow(driver, html, `
    const before = f.innerHTML;
    P.repaginate(f, P.geometry({}), { gap: 24, keepCaret: false });
    const tables = P.tops(f).filter((e) => e.tagName === 'TABLE');
    const columns = (t) => { const first = t.querySelector('tbody tr'); return Array.from(first.cells).map((c) => Math.round(c.getBoundingClientRect().left - t.getBoundingClientRect().left)); };
    const out = {
      pieces: tables.length,
      firstCells: tables.map((t) => Array.from(t.querySelector('tbody tr').cells).map((c) => c.textContent)),
      columns: tables.map(columns),
      whole: columns(tables[0]),
    };
    out.same = P.normalise(f.cloneNode(true)).innerHTML === before;
    return out;`);
  assert.ok(r.pieces >= 2, 'table pieces ' + r.pieces);
  // A later piece that begins inside a group begins with the two merged columns empty, the rows'
  // own cells in their second and fourth columns.
  const inside = r.firstCells.slice(1).filter((cells) => cells.length === 4 && cells[0] === '');
  assert.ok(inside.length >= 1, JSON.stringify(r.firstCells));
  for (const cells of inside) assert.match(cells[1], /^row /);
  for (const cols of r.columns) assert.deepEqual(cols.length === 4 ? cols : r.whole, r.whole);
  assert.equal(r.same, true);
});

test('a paragraph cut at a page end: a justified head stretches its last line to the edge as the lines before it, a left-aligned one and a head ending in a line break keep theirs, and the markup keeps no mark', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  const words = 'the survey reached every branch this quarter and the answers came back sooner than in any year before while several teams asked for'.split(' ');
  const text = (n) => Array.from({ length: n }, (_, i) => words[(i * 7) % words.length]).join(' ');
  const filler = '<p class="s-body">' + text(160) + '</p>';
  const cases = [
    // [name, the paragraph's markup, whether its head's last line reaches the edge]
    ['justified', `<p class="s-body" style="text-align: justify">${text(700)}</p>`, true],
    ['left-aligned', `<p class="s-body" style="text-align: left">${text(700)}</p>`, false],
    ['justified, with line breaks', `<p class="s-body" style="text-align: justify">${text(700).replace(/ the /g, ' the<br>')}</p>`, false],
  ];
  for (const [name, para, reaches] of cases) {
    const r = await inFlow(driver, filler + filler + para, `
      const before = f.innerHTML;
      P.repaginate(f, P.geometry({}), { gap: 24, keepCaret: false });
      const pieces = P.tops(f).filter((e) => e.tagName === 'P').slice(2);
      const head = pieces[0], cont = pieces[1];
      const cs = d.defaultView.getComputedStyle(head);
      const edge = head.getBoundingClientRect().right - parseFloat(cs.paddingRight) - parseFloat(cs.borderRightWidth);
      // The head's last line: the right of its last box of text.
      const range = d.createRange(); range.selectNodeContents(head);
      const boxes = Array.from(range.getClientRects()).filter((b) => b.width > 0);
      const last = boxes.reduce((a, b) => (b.bottom > a.bottom + 0.5 || (Math.abs(b.bottom - a.bottom) <= 0.5 && b.right > a.right) ? b : a));
      return { pieces: pieces.length, cut: head.getAttribute('data-tavlen-cut'), short: edge - last.right,
        contMarked: !!cont && cont.hasAttribute('data-tavlen-justify'), same: P.normalise(f.cloneNode(true)).innerHTML === before };`);
    assert.ok(r.pieces >= 2 && r.cut === '1', `${name}: the paragraph is cut (${r.pieces} pieces)`);
    if (reaches) assert.ok(Math.abs(r.short) < 1, `${name}: the head's last line ends ${r.short.toFixed(2)} px short of the edge`);
    else assert.ok(r.short > 2, `${name}: the head's last line is left as it is (${r.short.toFixed(2)} px short of the edge)`);
    assert.equal(r.contMarked, false, `${name}: the last piece's last line is the paragraph's own`);
    assert.equal(r.same, true, `${name}: the markup merged back is the markup before the cut`);
  }
});

test('a table cut over pages keeps its columns on every page, through edits in its later pieces, and its markup stays its own', { skip: missing, timeout: 300000 }, async (t) => {
  const driver = await editor();
  await settingFor(driver, t, { incremental: true });
  const table = (head, rows) => '<p class="s-body">Before the table.</p><table' + head + '><thead><tr><th>Name</th><th>Text</th><th>Note</th></tr></thead><tbody>' + rows + '</tbody></table><p class="s-body">After the table.</p>';
  let varied = '', merged = '';
  // Short words in the first rows, a long text in the middle column further down: sized from
  // their own rows, the pieces would not agree.
  for (let i = 0; i < 70; i++) varied += i < 35 ? '<tr><td>Row ' + i + '</td><td>a</td><td>short</td></tr>' : '<tr><td>' + i + '</td><td>a much longer text in the middle column of this row</td><td>x</td></tr>';
  for (let i = 0; i < 70; i++) merged += i % 9 === 0 ? '<tr><td colspan="2">Merged ' + i + ' across two</td><td rowspan="2">over two rows</td></tr>' : i % 9 === 1 ? '<tr><td>' + i + '</td><td>next</td></tr>' : '<tr><td>Row ' + i + '</td><td>' + (i > 40 ? 'a much longer text in the middle column' : 'b') + '</td><td>n</td></tr>';
  const rows = [
    { name: 'columns sized by their contents', html: table('', varied), generated: true },
    { name: 'merged cells among the rows', html: table('', merged), generated: true },
    { name: 'columns the person set', html: table(' style="table-layout:fixed;width:400pt"', varied.replace(/^/, '')).replace('<thead>', '<colgroup><col style="width:20%"><col style="width:60%"><col style="width:20%"></colgroup><thead>'), generated: false },
  ];
  const columns = `${FRAME} return window.Paginate.tops(f).filter((e) => e.tagName === 'TABLE' && !e.hasAttribute('data-tavlen-generated')).map((t) => ({
    widths: Array.from(t.tHead.rows[0].cells).map((c) => Math.round(c.getBoundingClientRect().width * 2) / 2).join('/'),
    generated: !!t.querySelector('colgroup[data-tavlen-generated]') }));`;
  for (const row of rows) {
    await laidOut(driver, row.html);
    const pieces = await driver.execute(columns);
    assert.ok(pieces.length >= 3, row.name + ': pieces ' + pieces.length);
    assert.deepEqual(new Set(pieces.map((p) => p.widths)).size, 1, row.name + ': ' + JSON.stringify(pieces.map((p) => p.widths)));
    assert.deepEqual(pieces.map((p) => p.generated), pieces.map(() => row.generated), row.name + ': columns set by the layout');
    assert.equal(await driver.execute(`${FRAME} return window.Paginate.normalise(f.cloneNode(true)).innerHTML;`), row.html, row.name + ': the markup written');
    // Words typed into a row of the last piece: the pass over them lays the pages out as a whole pass does.
    await driver.execute(`${FRAME} const ts = window.Paginate.tops(f).filter((e) => e.tagName === 'TABLE' && !e.hasAttribute('data-tavlen-generated')); const cell = ts[ts.length - 1].tBodies[0].rows[1].cells[1];
      const r = d.createRange(); r.setStart(cell.firstChild, 1); r.collapse(true); d.getSelection().removeAllRanges(); d.getSelection().addRange(r);
      document.getElementById('doc-frame').focus(); f.focus({ preventScroll: true }); return true;`);
    await editAndSettle(driver, { text: ' with more words in it, enough to take the cell to a line more than before' });
    const after = await driver.execute(LAYOUT);
    const widths = new Set((await driver.execute(columns)).map((p) => p.widths));
    const whole = await driver.execute(`window.Tavlen.repaginate(); ${LAYOUT}`);
    assert.deepEqual([after.pages, after.starts], [whole.pages, whole.starts], row.name + ': after typing');
    assert.equal(widths.size, 1, row.name + ': columns after typing ' + JSON.stringify([...widths]));
  }
});

test('a table cut over pages is edited whole from any of its pieces: columns put in or taken out, the table deleted, a column border dragged; the caret keeps its cell', { skip: missing, timeout: 300000 }, async (t) => {
  const driver = await editor();
  await settingFor(driver, t, { incremental: true });
  let rows = '';
  for (let i = 0; i < 70; i++) rows += '<tr><td>Row ' + i + '</td><td>b</td><td>n</td></tr>';
  const html = '<p class="s-body">Before the table.</p><table><thead><tr><th>Name</th><th>Text</th><th>Note</th></tr></thead><tbody>' + rows + '</tbody></table><p class="s-body">After the table.</p>';
  const written = `${FRAME} return window.Paginate.normalise(f.cloneNode(true)).innerHTML;`;
  // What the written table holds: its rows, the cell counts they have, and its column widths.
  const shape = `${FRAME} const c = window.Paginate.normalise(f.cloneNode(true)); const tb = c.querySelector('table');
    return tb ? { rows: tb.rows.length, cells: [...new Set(Array.from(tb.rows).map((r) => r.cells.length))], cols: Array.from(tb.querySelectorAll('col')).map((x) => x.getAttribute('style')) } : null;`;
  // The caret in the second body row of the last piece.
  const intoLast = `${FRAME} const ts = window.Paginate.tops(f).filter((e) => e.tagName === 'TABLE' && !e.hasAttribute('data-tavlen-generated'));
    const cell = ts[ts.length - 1].tBodies[0].rows[1].cells[1];
    const r = d.createRange(); r.setStart(cell.firstChild, 0); r.collapse(true); d.getSelection().removeAllRanges(); d.getSelection().addRange(r);
    document.getElementById('doc-frame').focus(); f.focus({ preventScroll: true }); return [ts.length, cell.parentElement.cells[0].textContent];`;
  // Which row and column the caret stands in.
  const caretCell = `${FRAME} const n = d.getSelection().anchorNode; const c = n && (n.nodeType === 1 ? n : n.parentElement).closest('td, th');
    return c ? [c.parentElement.cells[0].textContent, c.cellIndex] : null;`;
  const ops = [
    { button: 'btn-col-right', expect: { rows: 71, cells: [4] }, caret: 1 },
    { button: 'btn-col-delete', expect: { rows: 71, cells: [2] } },
    { button: 'btn-row-delete', expect: { rows: 70, cells: [3] } },
    { button: 'btn-table-delete', expect: null },
  ];
  for (const op of ops) {
    await laidOut(driver, html);
    const [pieces, row] = await driver.execute(intoLast);
    assert.ok(pieces >= 3, op.button + ': the table is cut over three pages');
    const before = await driver.execute('return window.Tavlen.layoutStats().layouts;');
    await driver.execute(`document.getElementById(arguments[0]).click(); return true;`, [op.button]);
    await settled(driver, before);
    const got = await driver.execute(shape);
    if (op.expect) assert.deepEqual({ rows: got.rows, cells: got.cells }, op.expect, op.button);
    else assert.equal(got, null, op.button + ': no rows of the table are left');
    const after = await driver.execute(LAYOUT);
    const whole = await driver.execute(`window.Tavlen.repaginate(); ${LAYOUT}`);
    assert.deepEqual([after.pages, after.starts], [whole.pages, whole.starts], op.button + ': the pages after it');
    // The table is cut again after the edit: the caret keeps its cell, whatever the header rows
    // repeated on each page hold.
    if (op.caret !== undefined) assert.deepEqual(await driver.execute(caretCell), [row, op.caret], op.button + ': the caret');
    await press(driver, 'Control+z');
    await driver.waitFor(`${FRAME} return window.Paginate.normalise(f.cloneNode(true)).innerHTML === ${JSON.stringify(html)};`, 10000).catch(() => null);
    assertSame(await driver.execute(written), html, op.button + ': undone');
  }
  // A border dragged in the last piece: the widths stay once the pieces are one table again.
  await laidOut(driver, html);
  const drag = await driver.execute(`${FRAME} const ts = window.Paginate.tops(f).filter((e) => e.tagName === 'TABLE' && !e.hasAttribute('data-tavlen-generated'));
    const cell = ts[ts.length - 1].tBodies[0].rows[1].cells[0]; const r = cell.getBoundingClientRect();
    const at = (type, x, buttons) => cell.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: r.top + r.height / 2, button: 0, buttons, detail: 1 }));
    at('mousedown', r.right, 1); for (let k = 1; k <= 4; k++) at('mousemove', r.right + k * 20, 1); at('mouseup', r.right + 80, 0);
    return Math.round(r.width);`);
  assert.ok(drag > 0);
  const dragged = (await driver.execute(shape)).cols;
  assert.equal(dragged.length, 3, 'the drag gave the table its columns');
  await driver.execute(`window.Tavlen.repaginate(); return true;`);
  assert.deepEqual((await driver.execute(shape)).cols, dragged, 'the widths after a whole pass');
  assert.deepEqual(new Set(await driver.execute(`${FRAME} return window.Paginate.tops(f).filter((e) => e.tagName === 'TABLE' && !e.hasAttribute('data-tavlen-generated')).map((t) => Math.round(t.tBodies[0].rows[0].cells[0].getBoundingClientRect().width));`)).size, 1, 'every piece has the dragged width');
});

test('a command given in the piece of a block on a later page, or over it, reaches the whole block: alignment, a style, a list, numbering off', { skip: missing, timeout: 300000 }, async (t) => {
  const driver = await editor();
  await settingFor(driver, t, { incremental: true });
  const before = '<p class="s-body">' + 'Before. '.repeat(200) + '</p>';
  const para = before + '<p class="s-body">Long ' + 'word '.repeat(900) + '</p><p class="s-body">After.</p>';
  let items = '';
  for (let i = 0; i < 120; i++) items += '<li>Item number ' + i + '</li>';
  const list = before + '<ol>' + items + '</ol><p class="s-body">After.</p>';
  // Each written top block: its tag, class, style and text length.
  const blocks = `${FRAME} return Array.from(window.Paginate.normalise(f.cloneNode(true)).children).map((e) => e.tagName + '.' + e.className + (e.getAttribute('style') ? '[' + e.getAttribute('style') + ']' : '') + ':' + e.textContent.length);`;
  const cases = [
    { html: para, button: 'btn-align-center', expect: ['P.s-body:1600', 'P.s-body[text-align: center;]:4505', 'P.s-body:6'], keepsCaret: true },
    { html: para, button: 'btn-style-h2', expect: ['P.s-body:1600', 'H2.s-h2:4505', 'P.s-body:6'], keepsCaret: true },
    { html: para, button: 'btn-bullets', expect: ['P.s-body:1600', 'UL.:4505', 'P.s-body:6'], keepsCaret: true },
    { html: list, button: 'btn-bullets', expect: ['P.s-body:1600', 'UL.:' + items.replace(/<[^>]+>/g, '').length, 'P.s-body:6'], keepsCaret: true },
    { html: list, button: 'btn-numbering', expect: 122, keepsCaret: true },
    // A selection from the first block to the last, over the cut paragraph: one item for it.
    { html: para, button: 'btn-bullets', over: true, expect: ['UL.:' + (1600 + 4505 + 6)], items: [1600, 4505, 6] },
  ];
  for (const c of cases) {
    await laidOut(driver, c.html);
    // The caret a few characters into the first piece after a page end.
    const at = await driver.execute(`${FRAME} const piece = window.Paginate.tops(f).find((e) => e.getAttribute('data-tavlen-cont') === '1');
      if (!piece) return null; const text = d.createTreeWalker(piece, 4).nextNode();
      const r = d.createRange(); r.setStart(text, 3); r.collapse(true);
      if (arguments[0]) { const tops = window.Paginate.tops(f).filter((e) => !e.hasAttribute('data-tavlen-generated')); r.setStart(tops[0].firstChild, 2); r.setEnd(tops[tops.length - 1].firstChild, 3); }
      d.getSelection().removeAllRanges(); d.getSelection().addRange(r);
      document.getElementById('doc-frame').focus(); f.focus({ preventScroll: true }); return text.data.slice(0, 12);`, [!!c.over]);
    assert.ok(at, c.button + ': a block is cut at a page end');
    const n = await driver.execute('return window.Tavlen.layoutStats().layouts;');
    await driver.execute(`document.getElementById(arguments[0]).click(); return true;`, [c.button]);
    await settled(driver, n);
    const got = await driver.execute(blocks);
    if (typeof c.expect === 'number') assert.equal(got.length, c.expect, c.button + ': ' + got.slice(0, 4).join(' '));
    else assert.deepEqual(got, c.expect, c.button);
    if (c.items) assert.deepEqual(await driver.execute(`${FRAME} return Array.from(window.Paginate.normalise(f.cloneNode(true)).querySelectorAll('li')).map((li) => li.textContent.length);`), c.items, c.button + ': one item a block');
    const after = await driver.execute(LAYOUT);
    const whole = await driver.execute(`window.Tavlen.repaginate(); ${LAYOUT}`);
    assert.deepEqual([after.pages, after.starts], [whole.pages, whole.starts], c.button + ': the pages after it');
    if (c.keepsCaret) assert.equal(await driver.execute(`${FRAME} const s = d.getSelection(); return s.anchorNode.nodeType === 3 ? s.anchorNode.data.slice(s.anchorOffset - 3, s.anchorOffset + 9) : s.anchorNode.nodeName;`), at, c.button + ': the caret');
  }
});

test('page rules: a heading moves with its paragraph, an odd-page section leaves a blank page, an oversized table spans pages', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  const r = await inFlow(driver, null, `
    const g = P.geometry({});
    const H = g.contentHeight;
    const run = (html, options) => { f.innerHTML = html; const res = P.repaginate(f, g, Object.assign({ gap: 24, keepCaret: false }, options || {})); return res; };
    const out = {};
    // A spacer paragraph fills the page but for a little room; the heading would sit at the foot.
    let res = run('<p class="s-body" style="height:' + (H - 60) + 'px;margin:0">fill</p><h2 class="s-h1" id="h">Heading</h2><p class="s-body">' + 'word '.repeat(400) + '</p>');
    out.headingPage = res.startsWith.length && res.startsWith[0].id === 'h';
    // Section starting on an odd page, from the end of page 3: a blank page 4.
    const breaks = '<p>one</p><div class="s-pagebreak" data-page-break="1"></div><p>two</p><div class="s-pagebreak" data-page-break="1"></div><p>three</p>' +
      '<div class="s-pagebreak s-sectionbreak" data-page-break="1" data-section="s1" data-break="oddPage"></div><p id="five">five</p>';
    res = run(breaks);
    out.oddPages = res.pages;
    out.oddStart = res.startsWith[res.startsWith.length - 1].id;
    // One row three and a half pages tall: it starts its page and the next block starts at a page top.
    res = run('<p>before</p><table data-keep-together><tbody><tr><td style="height:' + (3.5 * H) + 'px">tall</td></tr></tbody></table><p id="after">after</p>');
    out.tallPages = res.pages;
    const top = f.getBoundingClientRect().top;
    const after = document.getElementById('doc-frame').contentDocument.getElementById('after').getBoundingClientRect().top - top;
    out.afterOffset = Math.round((after - (4 * (g.height + 24) + g.top)) * 100) / 100;
    out.afterPage = Math.floor(after / (g.height + 24));
    // An empty flow is one page.
    res = run('');
    out.empty = res.pages;
    // A break that ends the flow leaves a blank last page, as Word prints the rest of the
    // break's paragraph on a page of its own; so does a section break there.
    out.trailing = [run('<p>one</p><div class="s-pagebreak" data-page-break="1"></div>').pages,
      run('<p>one</p><div class="s-pagebreak" data-page-break="1"></div><p>two</p><div class="s-pagebreak s-sectionbreak" data-page-break="1" data-section="s1" data-break="nextPage"></div>').pages,
      run('<p>one</p><div class="s-pagebreak" data-page-break="1"></div><p>two</p>').pages];
    return out;`);
  assert.equal(r.headingPage, true);
  assert.equal(r.oddPages, 5);
  assert.equal(r.oddStart, 'five');
  assert.equal(r.tallPages, 6);
  assert.equal(r.afterPage, 5);
  assert.equal(r.empty, 1);
  assert.deepEqual(r.trailing, [2, 3, 2]);
});

test('Word\'s page rules: widow and orphan control, a chain of headings kept with its paragraph, space before dropped at a page the text ran on to and after a page break, kept after a section break', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  const r = await inFlow(driver, null, `
    const g = P.geometry({});
    const H = g.contentHeight;
    const top = () => f.getBoundingClientRect().top;
    // Lines 20 px apart; a filler leaves room for \`lines\` of them (and a little) at the page's foot.
    const para = (n, attrs) => '<p id="x" style="margin:0;line-height:20px;font-size:14px"' + (attrs || '') + '>' + Array.from({ length: n }, (_, i) => 'line' + i).join('<br>') + '</p>';
    const fill = (lines) => '<p style="margin:0;height:' + (H - 20 * lines - 4) + 'px">fill</p>';
    const run = (html) => {
      f.innerHTML = html;
      const res = P.repaginate(f, g, { gap: 24, keepCaret: false });
      const first = res.startsWith[0];
      const cont = f.querySelector('[data-tavlen-cont]');
      const name = !first ? null : first.hasAttribute('data-tavlen-cont') ? '+' + first.textContent.slice(0, 5) : first.id;
      return { pages: res.pages, starts: name, carried: cont ? Math.round(cont.getBoundingClientRect().height / 20) : 0 };
    };
    const out = {};
    out.widow = run(fill(5) + para(6));
    out.widowOff = run(fill(5) + para(6, ' data-tavlen-no-widow-control="1"'));
    out.orphan = run(fill(1) + para(5));
    out.orphanOff = run(fill(1) + para(5, ' data-tavlen-no-widow-control="1"'));
    out.three = run(fill(2) + para(3));
    // Lines of words ended by line breaks: the cut falls at the start of a line, not before its last word.
    out.brWords = run(fill(5) + '<p id="x" style="margin:0;line-height:20px;font-size:14px">' + Array.from({ length: 6 }, (_, i) => 'using w' + i + ';').join('<br>') + '</p>');
    // Lines kept together, ten more than a page holds: over to the next page whole, cut there where it is full.
    out.keptLong = run(fill(5) + para(Math.floor(H / 20) + 10, ' data-keep-together="1"'));
    out.perPage = Math.floor(H / 20);
    // A heading as tall, and a paragraph kept with the next: each cut likewise where the page is full.
    const lines = (n) => Array.from({ length: n }, (_, i) => 'line' + i).join('<br>');
    out.headLong = run(fill(5) + '<h2 id="x" style="margin:0;line-height:20px;font-size:14px;counter-increment:tvx">' + lines(Math.floor(H / 20) + 10) + '</h2>' + para(2).replace('id="x"', 'id="y"'));
    const headCont = f.querySelector('h2[data-tavlen-cont]');
    out.headContCounts = headCont ? d.defaultView.getComputedStyle(headCont).counterIncrement : null;
    out.nextLong = run(fill(5) + para(Math.floor(H / 20) + 10, ' data-keep-with-next="1" data-keep-together="1"') + para(2).replace('id="x"', 'id="y"'));
    const head = (tag, id) => '<' + tag + ' id="' + id + '" style="margin:0;line-height:20px;font-size:14px">' + id + '</' + tag + '>';
    out.chain = run(fill(3) + head('h2', 'h2') + head('h3', 'h3') + para(8));
    // A chain of headings taller than a page: it cannot go over whole, so the page is filled.
    const longChain = Array.from({ length: Math.ceil(H / 20) + 8 }, (_, i) => head('h3', 'c' + i)).join('');
    out.longChain = run(fill(3) + longChain + para(3));
    // Shorter than a page but longer than sixteen headings: it goes over whole.
    out.midChain = run(fill(3) + Array.from({ length: 24 }, (_, i) => head('h3', 'c' + i)).join('') + para(3));
    // A paragraph with 40 px before it, moved to the next page by the page's foot, and after a page break.
    const spaced = '<p id="s" style="margin:40px 0 0;line-height:20px;font-size:14px">spaced</p>';
    const pageTop = g.height + 24 + g.top;
    run(fill(0) + spaced);
    out.ranOn = Math.round(d.getElementById('s').getBoundingClientRect().top - top() - pageTop);
    run('<p>one</p><div class="s-pagebreak" data-page-break="1"></div>' + spaced);
    out.afterBreak = Math.round(d.getElementById('s').getBoundingClientRect().top - top() - pageTop);
    out.breakMarked = !!f.querySelector('.page-gap[data-page-start][data-gap-hard]');
    run('<p>one</p><div class="s-pagebreak s-sectionbreak" data-page-break="1" data-section="next"></div>' + spaced);
    out.afterSection = Math.round(d.getElementById('s').getBoundingClientRect().top - top() - pageTop);
    out.hardMarked = !!f.querySelector('.page-gap[data-page-start][data-gap-hard]');
    return out;`);
  // Six lines with room for five: two go over. Without the control, one does.
  assert.deepEqual([r.widow.starts, r.widow.carried], ['+line4', 2]);
  assert.deepEqual([r.widowOff.starts, r.widowOff.carried], ['+line5', 1]);
  // Room for one line of five: the paragraph goes on whole, unless the control is off.
  assert.deepEqual([r.orphan.starts, r.orphan.carried], ['x', 0]);
  assert.deepEqual([r.orphanOff.starts, r.orphanOff.carried], ['+line1', 4]);
  // Three lines with room for two: neither one nor two can stay alone.
  assert.deepEqual([r.three.starts, r.three.carried], ['x', 0]);
  assert.deepEqual([r.brWords.starts, r.brWords.carried], ['+using', 2]);
  assert.deepEqual([r.keptLong.pages, r.keptLong.starts, r.keptLong.carried], [3, 'x', 10]);
  assert.deepEqual([r.headLong.pages, r.headLong.starts, r.headLong.carried], [3, 'x', 10], 'a heading taller than a page');
  assert.equal(r.headContCounts, 'none', 'the rest of a cut heading takes no number of its own');
  assert.deepEqual([r.nextLong.pages, r.nextLong.starts, r.nextLong.carried], [3, 'x', 10], 'a paragraph kept with the next, taller than a page');
  // Two headings and two lines of their paragraph do not fit: both headings go over with it.
  assert.equal(r.chain.starts, 'h2');
  assert.equal(r.longChain.starts, 'c3');
  assert.equal(r.midChain.starts, 'c0');
  assert.equal(r.ranOn, 0);
  // After a page break in a paragraph of its own Word drops the space before, as Word's PDFs
  // show (a heading's 12 or 17 pt gone at the top of the page); after a section break it stays.
  assert.equal(r.afterBreak, 0);
  assert.equal(r.breakMarked, false);
  assert.equal(r.afterSection, 40);
  assert.equal(r.hardMarked, true);
});

// The pages as laid out: how many, what each page begins with (whole or a piece, its first words)
// and every page-start spacer's height, which fixes where each page's text stands.
const LAYOUT = `${FRAME}
  const starts = window.Paginate.tops(f).filter((e) => e.matches('.page-gap[data-page-start]')).map((g) => {
    let n = window.Paginate.nextTop(g); while (n && n.hasAttribute('data-tavlen-generated')) n = window.Paginate.nextTop(n);
    return n ? (n.hasAttribute('data-tavlen-cont') ? '+' : '') + n.tagName + ':' + n.textContent.slice(0, 24) : 'none';
  });
  const heights = window.Paginate.tops(f).filter((e) => e.matches('.page-gap[data-page-start]')).map((g) => parseFloat(g.style.height));
  return { pages: window.Tavlen.pages(), starts, heights };`;

// Puts the caret `at` characters into the body paragraph found `where` (0..1) through the
// document, in a paragraph no page end cut.
function caretInto(driver, where, at) {
  return driver.execute(`${FRAME}
    const ps = window.Paginate.tops(f).filter((p) => p.tagName === 'P' && !p.hasAttribute('data-tavlen-cut') && !p.hasAttribute('data-tavlen-cont') && p.textContent.length > 60);
    const p = ps[Math.min(ps.length - 1, Math.floor(ps.length * arguments[0]))];
    const w = d.createTreeWalker(p, 4); let t = w.nextNode(); let left = arguments[1] < 0 ? Infinity : arguments[1];
    let off = 0; let node = t;
    while (t) { node = t; if (left <= t.data.length) { off = left; break; } left -= t.data.length; off = t.data.length; t = w.nextNode(); }
    const r = d.createRange(); r.setStart(node, off); r.collapse(true);
    const s = d.getSelection(); s.removeAllRanges(); s.addRange(r);
    document.getElementById('doc-frame').focus(); f.focus({ preventScroll: true });
    return p.textContent.slice(0, 20);`, [where, at]);
}

// Presses, types or pastes what the row `e` says, then waits for the layout to settle.
async function editAndSettle(driver, e) {
  const before = await driver.execute('return window.Tavlen.layoutStats().layouts;');
  for (const k of e.keys || []) await press(driver, k);
  if (e.text) await typeText(driver, e.text);
  if (e.then) { await caretInto(driver, e.then.where, e.then.at); await typeText(driver, e.then.text); }
  if (e.paste) {
    await driver.execute(`${FRAME} const dt = new DataTransfer(); dt.setData('text/html', '<p>' + arguments[0] + '</p>'); dt.setData('text/plain', arguments[0]);
      f.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true })); return true;`, [e.paste]);
  }
  await settled(driver, before);
}

// Long markup compared: on a difference, where it begins.
function assertSame(actual, expected, what) {
  if (actual === expected) return;
  let k = 0;
  while (k < actual.length && actual[k] === expected[k]) k++;
  assert.fail(`${what}: the markup differs at ${k} of ${expected.length}: ${JSON.stringify(actual.slice(Math.max(0, k - 120), k + 120))} where ${JSON.stringify(expected.slice(Math.max(0, k - 120), k + 120))}`);
}

async function settled(driver, before) {
  await driver.waitFor(`return window.Tavlen.layoutStats().layouts > ${before};`, 30000);
  // Typing reschedules the pass: the layout has settled once no pass followed for a while.
  let n = -1;
  for (;;) {
    await new Promise((r) => setTimeout(r, 700));
    const now = await driver.execute('return window.Tavlen.layoutStats().layouts;');
    if (now === n) return;
    n = now;
  }
}

// Of the passes over edits (`spans`: name, pages laid out again, page count), at least `began`
// began past the first page and at least `stopped` of those stopped short of the last.
function assertNearEdits(spans, began, stopped) {
  const from = spans.filter(([, s]) => s && s[0] > 0);
  const short = from.filter(([, s, pages]) => s[1] < pages - 1);
  assert.ok(from.length >= began && short.length >= stopped, JSON.stringify(spans));
}

test('after edits that move lines, the pages and their cut points are those of a whole pass from scratch, and only the pages around the edit were laid out again', { skip: missing, timeout: 400000 }, async (t) => {
  const driver = await editor();
  await settingFor(driver, t, { incremental: true });
  await laidOut(driver, longFlow(40, 5));
  // Each row: where the caret goes, what is pressed or typed; rows run one after the other, so a
  // pass over an edit also starts from a layout that an earlier partial pass left.
  const edits = [
    { name: 'Enter near the start', where: 0.05, at: 30, keys: ['Enter'] },
    { name: 'Enter in the middle', where: 0.5, at: 30, keys: ['Enter'] },
    { name: 'Enter near the end', where: 0.97, at: 30, keys: ['Enter'] },
    { name: 'words that make a line wrap', where: 0.4, at: -1, text: ' and then several more words until the line wraps onto one more line of text here' },
    { name: 'Backspace joining two paragraphs', where: 0.6, at: 0, keys: ['Backspace'] },
    { name: 'a page break put in', where: 0.3, at: 10, keys: ['Control+Enter'] },
    { name: 'the page break taken out', where: null, keys: ['Backspace'] },
    { name: 'typing after Enter', where: 0.7, at: 5, keys: ['Enter'], text: 'New words' },
    { name: 'a page break put in near the start', where: 0.03, at: 10, keys: ['Control+Enter'] },
    { name: 'the page break near the start taken out', where: null, keys: ['Backspace'] },
    { name: 'a page break put in near the end', where: 0.96, at: 10, keys: ['Control+Enter'] },
    { name: 'the page break near the end taken out', where: null, keys: ['Backspace'] },
    // Edits while the pages after a page break are still laid out in slices: the passes they ask
    // for go on from where the slices paused, near the first edit and far from it.
    { name: 'words typed at once after a page break near the start', where: 0.05, at: 10, keys: ['Control+Enter'], text: 'Typed at once' },
    { name: 'words typed far below a page break while its pages are laid out', where: 0.08, at: 10, keys: ['Control+Enter'], then: { where: 0.9, at: 5, text: 'Typed far below' } },
    { name: 'a paragraph pasted', where: 0.45, at: -1, paste: 'Pasted words that run long enough to fill two or three lines of the page, so that every line after them moves down and the pages after them begin elsewhere than they did before.' },
  ];
  const spans = [];
  for (const e of edits) {
    if (e.where !== null) await caretInto(driver, e.where, e.at);
    // Past the typing pause of the undo history and any pass still due.
    await new Promise((r) => setTimeout(r, 400));
    await editAndSettle(driver, e);
    const after = await driver.execute(LAYOUT);
    const span = await driver.execute('return window.Tavlen.layoutStats().span;');
    spans.push([e.name, span, after.pages]);
    const words = e.text || e.paste || (e.then && e.then.text);
    const typed = words ? await driver.execute(`${FRAME} return f.textContent.includes(arguments[0]);`, [words.trim()]) : true;
    assert.equal(typed, true, e.name + ': the typed text is in the document');
    // The same flow laid out whole, from its merged blocks.
    const whole = await driver.execute(`window.Tavlen.repaginate(); ${LAYOUT}`);
    assert.equal(after.pages, whole.pages, e.name + ': page count');
    assert.deepEqual(after.starts, whole.starts, e.name + ': page starts');
    // Where each page's text stands: the spacers agree to a fiftieth of a pixel.
    const off = after.heights.map((h, i) => [i, h, whole.heights[i]]).filter(([, a, b]) => !(Math.abs(a - b) < 0.02));
    assert.deepEqual(off, [], e.name + ': page-start spacers');
  }
  // Edits in the middle re-laid out only the pages near them: passes began past the first page
  // and some stopped where the pages came out as before, well short of the end.
  assertNearEdits(spans, 4, 2);
});

test('a page break put in or taken out moves the pages after it by a whole page: the pass stops at the next page that begins as before, unless a section after it must begin on an odd page', { skip: missing, timeout: 300000 }, async (t) => {
  const driver = await editor();
  await settingFor(driver, t, { incremental: true });
  const BREAK = '<div class="s-pagebreak" data-page-break="1" contenteditable="false"></div>';
  const ODD = '<div class="s-pagebreak s-sectionbreak" data-page-break="1" data-section="odd" data-break="oddPage" contenteditable="false"></div>';
  const para = (c, k) => `<p class="s-body">Chapter ${c}, paragraph ${k}: ` + 'words enough to fill a few lines of the page and no more than that, '.repeat(4) + '</p>';
  // Chapters of less than a page, each after a break of its own; `odd` begins on an odd page.
  const chapters = (n, odd) => Array.from({ length: n }, (_, c) => (c === 0 ? '' : c === odd ? ODD : BREAK) + [1, 2, 3].map((k) => para(c + 1, k)).join('')).join('');
  for (const [name, html, stops] of [
    ['chapters on pages of their own', chapters(30, -1), true],
    // A page more or less before it would put that section on the other side.
    ['the same with a section on an odd page near the end', chapters(30, 26), false],
  ]) {
    await laidOut(driver, html);
    const first = await driver.execute(LAYOUT);
    for (const [edit, e] of [['a page break put in', { keys: ['Control+Enter'] }], ['the page break taken out', { keys: ['Backspace'] }]]) {
      const what = `${name}, ${edit}`;
      if (!edit.includes('taken out')) await caretInto(driver, 0.1, 10);
      await new Promise((r) => setTimeout(r, 400));
      await editAndSettle(driver, e);
      const after = await driver.execute(LAYOUT);
      const span = await driver.execute('return window.Tavlen.layoutStats().span;');
      const whole = await driver.execute(`window.Tavlen.repaginate(); ${LAYOUT}`);
      assert.equal(after.pages, whole.pages, what + ': page count');
      assert.deepEqual(after.starts, whole.starts, what + ': page starts');
      const off = after.heights.map((h, i) => [i, h, whole.heights[i]]).filter(([, a, b]) => !(Math.abs(a - b) < 0.02));
      assert.deepEqual(off, [], what + ': page-start spacers');
      assert.ok(span && span[0] > 0, what + ': the pass began near the edit: ' + JSON.stringify(span));
      if (stops) assert.ok(span[1] - span[0] <= 3, what + ': the pass stopped a few pages after the edit: ' + JSON.stringify(span) + ' of ' + after.pages);
    }
    assert.equal((await driver.execute(LAYOUT)).pages, first.pages, name + ': as many pages as before once the break is out');
  }
});

test('in a document of sections with pages of their own, footnotes, a block taller than a page and a section that begins on an odd page, edits that move lines lay out the pages near them and leave pages, notes, widths and headers as a whole pass does', { skip: missing, timeout: 400000 }, async (t) => {
  const driver = await editor();
  await settingFor(driver, t, { incremental: true });
  const part = (body) => '<!DOCTYPE html><html><head><style>/* tavlen:furniture:start */\n.furniture { font-size: 10pt; }\n/* tavlen:furniture:end */</style></head><body><div class="furniture">' + body + '</div></body></html>';
  const brk = (id, kind) => `<div class="s-pagebreak s-sectionbreak" data-page-break="1" data-section="${id}"${kind ? ' data-break="' + kind + '"' : ''} contenteditable="false"></div>`;
  let n = 0;
  // A note on every third paragraph.
  const noted = (html) => html.replace(/<h1 class="s-title">[^<]*<\/h1>/, '').split('\n')
    .map((b, i) => (/^<p /.test(b) && i % 3 === 1 ? b.replace(/\.<\/p>$/, () => `<sup class="footnote-ref" data-note-id="n${++n}" data-note-kind="foot" contenteditable="false">*</sup>.</p>`) : b)).join('\n');
  const tall = '<table id="tall" data-keep-together><tbody><tr><td>' + 'A box of words in one cell, taller than a page. '.repeat(160) + '</td></tr></tbody></table>';
  // Lines of a contents list: the right stop lies past a narrow page's text, so the line's tabs
  // are laid out again when its section changes.
  const tabbed = (k) => Array.from({ length: 3 }, (_, i) => `<p class="s-body" data-tavlen-tabs="left:720 right:9000:dot">${k}.${i + 1}<span class="doc-tab">\t</span>A line of a contents list, with the page after a leader<span class="doc-tab">\t</span>${k * 10 + i}</p>`).join('');
  const parts = [noted(longFlow(7, 41)) + tabbed(1), brk('narrow'), noted(longFlow(4, 42)).replace('</h2>', () => '</h2>' + tabbed(2)) + tabbed(3), tall, noted(longFlow(4, 43)), null, noted(longFlow(6, 44)) + tabbed(4)];
  const notes = Array.from({ length: n }, (_, i) => `<li data-note-id="n${i + 1}">Source ${i + 1}, a note that takes a line of its own at the foot of its page.</li>`).join('');
  // The tests after this one lay out one section of A4 with no headers.
  t.after(() => driver.execute(`window.Tavlen.setManifestForCheck({ page: { size: 'A4', orientation: 'portrait', margins: [25, 25, 25, 25] }, furniture: {}, sections: {} });
    window.Tavlen.setFurnitureForCheck({}, {}); window.Tavlen.repaginate(); return true;`));
  const open = (kind) => driver.execute(`${FRAME} f.innerHTML = arguments[0];
    window.Tavlen.setManifestForCheck({ page: { size: 'A4', orientation: 'portrait', margins: [25, 25, 25, 25] }, furniture: { pageNumbers: true, numberFrom: 1, differentOddEven: true },
      sections: { narrow: { page: { size: 'A5', orientation: 'portrait', margins: [20, 20, 20, 20] } }, wide: { page: { size: 'A4', orientation: 'landscape', margins: [20, 20, 20, 20] } } } });
    window.Tavlen.setFurnitureForCheck({ header: arguments[1], headerEven: arguments[2] }, {});
    window.Tavlen.repaginate(); return d.fonts.ready.then(() => { window.Tavlen.repaginate(); return true; });`,
  [parts.map((x) => x === null ? brk('wide', kind) : x).join('') + '<ol class="s-footnotes" data-note-kind="foot">' + notes + '</ol>', part('Odd <span data-field="page"></span>'), part('Even <span data-field="page"></span>')]);
  // The last section begins on the side of the sheet that puts a blank page before it.
  await open('oddPage');
  const blank = (l) => l.starts.some((x, i) => i && x === l.starts[i - 1]);
  if (!blank(await driver.execute(LAYOUT))) await open('evenPage');
  assert.ok(blank(await driver.execute(LAYOUT)), 'a blank page before the last section');
  // Beside the pages and their starts: the notes at each page's foot, each block's width, and
  // each page box with its header. A wrapper at rest holds its first block's margin inside it:
  // all are woken to be read where they stand.
  const LOOK = `${FRAME} const P = window.Paginate; P.wakeAll(f);
    const top = f.getBoundingClientRect().top;
    const notes = Array.from(f.querySelectorAll('.page-notes')).filter((x) => x.getClientRects().length).map((x) => Math.round(x.getBoundingClientRect().top - top) + ':' + x.textContent.slice(0, 40));
    const widths = P.tops(f).filter((e) => !e.hasAttribute('data-tavlen-generated') && e.getClientRects().length).map((e) => Math.round(e.getBoundingClientRect().width)).join(' ');
    const boxes = Array.from(d.getElementById('tavlen-pages').children).map((b) => b.outerHTML);
    const tabs = Array.from(f.querySelectorAll('.doc-tab')).map((x) => x.getAttribute('style')).join(' ');
    return { notes, widths, boxes, tabs };`;
  const look = await driver.execute(LOOK);
  const first = await driver.execute(LAYOUT);
  assert.ok(look.notes.length >= 5, 'notes stand at the foot of pages: ' + look.notes.length);
  // Each page's notes are as wide as its text: the last page of a section ends at a break that
  // begins a narrower one.
  assert.deepEqual(await driver.execute(`${FRAME} const P = window.Paginate; P.wakeAll(f); const out = [];
    for (const box of Array.from(f.querySelectorAll('.page-notes')).filter((x) => x.getClientRects().length)) {
      let b = P.prevTop(box); while (b && (b.hasAttribute('data-tavlen-generated') || !b.matches('p.s-body'))) b = P.prevTop(b);
      if (b && Math.abs(b.getBoundingClientRect().width - box.getBoundingClientRect().width) > 1) out.push(box.textContent.slice(0, 20) + ': ' + Math.round(box.getBoundingClientRect().width) + ' px under text ' + Math.round(b.getBoundingClientRect().width) + ' px wide');
    }
    return out;`), []);
  assert.ok(new Set(look.widths.split(' ')).size >= 3, 'three widths of text');
  assert.ok(first.pages >= 20, 'pages ' + first.pages);
  const edits = [
    { name: 'Enter near the start', where: 0.05, at: 30, keys: ['Enter'] },
    { name: 'Enter on a narrow page', where: 0.4, at: 30, keys: ['Enter'] },
    { name: 'Enter on a wide page', where: 0.85, at: 30, keys: ['Enter'] },
    // The first block of a page after a blank one, and of the page after the block taller than a page.
    { name: 'words typed into the heading after the blank page', into: '[data-section="wide"]', text: 'Typed ' },
    { name: 'words typed into the heading after the tall block', into: '#tall', text: 'Typed ' },
    { name: 'words that make a line wrap before a note', where: 0.3, at: -1, text: ' and then several more words until the line wraps onto one more line of text here' },
    { name: 'Backspace joining two paragraphs on a narrow page', where: 0.45, at: 0, keys: ['Backspace'] },
    { name: 'a page break put in on a narrow page', where: 0.42, at: 10, keys: ['Control+Enter'] },
    { name: 'the page break taken out', where: null, keys: ['Backspace'] },
    { name: 'a page break put in before the odd-page section', where: 0.66, at: 10, keys: ['Control+Enter'] },
    { name: 'the page break before the odd-page section taken out', where: null, keys: ['Backspace'] },
    // The narrow section's blocks join the section before it, and take its width.
    { name: 'the narrow section\'s break taken out', into: '[data-section="narrow"]', keys: ['Backspace'] },
    { name: 'the narrow section\'s break put back', where: null, keys: ['Control+z'] },
  ];
  const spans = [];
  for (const e of edits) {
    if (e.into) {
      assert.ok(await driver.execute(`${FRAME} const P = window.Paginate; let n = P.tops(f).find((x) => x.matches(arguments[0])); n = P.nextTop(n);
        while (n && (n.hasAttribute('data-tavlen-generated') || n.hasAttribute('data-tavlen-cont'))) n = P.nextTop(n);
        const r = d.createRange(); r.setStart(d.createTreeWalker(n, 4).nextNode(), 0); r.collapse(true);
        d.getSelection().removeAllRanges(); d.getSelection().addRange(r); document.getElementById('doc-frame').focus(); f.focus({ preventScroll: true });
        return /^H/.test(n.tagName);`, [e.into]), e.name + ': a heading');
    } else if (e.where !== null) await caretInto(driver, e.where, e.at);
    await new Promise((r) => setTimeout(r, 400));
    await editAndSettle(driver, e);
    const after = await driver.execute(LAYOUT);
    const seen = await driver.execute(LOOK);
    spans.push([e.name, await driver.execute('return window.Tavlen.layoutStats().span;'), after.pages]);
    const whole = await driver.execute(`window.Tavlen.repaginate(); ${LAYOUT}`);
    const wholeSeen = await driver.execute(LOOK);
    assert.deepEqual([after.pages, after.starts], [whole.pages, whole.starts], e.name + ': pages and their starts');
    assert.deepEqual(after.heights.map((h, i) => [i, h, whole.heights[i]]).filter(([, a, b]) => !(Math.abs(a - b) < 0.02)), [], e.name + ': page-start spacers');
    assert.deepEqual(seen.notes, wholeSeen.notes, e.name + ': the notes');
    assert.equal(seen.widths, wholeSeen.widths, e.name + ': the widths of the blocks');
    assert.equal(seen.tabs, wholeSeen.tabs, e.name + ': the tabs');
    assert.deepEqual(seen.boxes.map((b, i) => (b === wholeSeen.boxes[i] ? null : [i, b.slice(0, 300), (wholeSeen.boxes[i] || '').slice(0, 300)])).filter(Boolean).slice(0, 2), [], e.name + ': the page boxes');
  }
  assertNearEdits(spans, 5, 3);
});

test('a pass over an edit stops where its pages come out as before only in the same section: a break that now begins another section of the same size gives every page after it that section', { skip: missing, timeout: 120000 }, async (t) => {
  const driver = await editor();
  await settingFor(driver, t, { incremental: true });
  const brk = (id) => `<div class="s-pagebreak s-sectionbreak" data-page-break="1" data-section="${id}" contenteditable="false"></div>`;
  const r = await inFlow(driver, longFlow(3, 51) + brk('one') + longFlow(10, 52), `
    const g = P.geometry({});
    const o = { gap: 24, keepCaret: false, sections: { one: P.geometry({}), two: P.geometry({}) } };
    P.repaginate(f, g, o);
    const br = f.querySelector('[data-section="one"]');
    br.setAttribute('data-section', 'two');
    const after = P.repaginate(f, g, Object.assign({ changed: { blocks: new Set([br]), structural: false, moved: true } }, o));
    const edited = { sections: after.pageSections.slice(), span: after.span };
    const whole = P.repaginate(f, g, o);
    return { edited, whole: whole.pageSections };`);
  assert.ok(r.edited.span && r.edited.span[0] > 0, 'the pass began near the edit: ' + JSON.stringify(r.edited.span));
  assert.deepEqual(r.edited.sections, r.whole);
  assert.ok(r.whole.filter((s) => s === 'two').length >= 5, JSON.stringify(r.whole));
});

test('a pass over an edit that begins on a page with nothing of its own to begin it (a blank page before a section, a page a block taller than a page runs on to) lays out the pages a whole pass does', { skip: missing, timeout: 120000 }, async (t) => {
  const driver = await editor();
  await settingFor(driver, t, { incremental: true });
  // Kept together, a table of one row taller than a page is not cut: it runs on over the pages.
  const tall = '<table id="tall" data-keep-together><tbody><tr><td>' + 'A box of words in one cell, taller than a page. '.repeat(200) + '</td></tr></tbody></table>';
  // A row cut over three pages, between lines of a cell of paragraphs and of a cell of text alone.
  const cutRow = '<table id="rowcut"><thead><tr><th>Head</th><th>Side</th></tr></thead><tbody><tr><td>' +
    Array.from({ length: 90 }, (_, i) => '<p>Line ' + i + ' of a row cut over pages.</p>').join('') + '</td><td>' + 'Words beside it. '.repeat(300) + '</td></tr>' +
    '<tr><td>after</td><td>row</td></tr></tbody></table>';
  const cases = [
    { name: 'the block after a blank page', html: longFlow(2, 61) + '<div class="s-pagebreak s-sectionbreak" data-page-break="1" data-section="odd" data-break="KIND" contenteditable="false"></div><p class="s-body" id="edited">After the blank page.</p>' + longFlow(3, 62) },
    { name: 'the block after one taller than a page', html: longFlow(2, 63) + tall + '<p class="s-body" id="edited">After the tall block.</p>' + longFlow(3, 64) },
    { name: 'the block taller than a page', html: longFlow(2, 65) + tall.replace('id="tall"', 'id="edited"') + longFlow(3, 66) },
    { name: 'the block after a table whose row is cut over pages', html: longFlow(2, 67) + cutRow + '<p class="s-body" id="edited">After the cut row.</p>' + longFlow(3, 68) },
    { name: 'a table whose row is cut over pages', html: longFlow(2, 69) + cutRow.replace('id="rowcut"', 'id="edited"') + longFlow(3, 70) },
  ];
  for (const c of cases) {
    const r = await inFlow(driver, null, `
      const g = P.geometry({});
      const o = { gap: 24, keepCaret: false, sections: { odd: P.geometry({}) } };
      const texts = (res) => [res.pages, res.startsWith.map((el) => (el.hasAttribute('data-tavlen-cont') ? '+' : '') + el.tagName + ':' + el.textContent.slice(0, 24)), res.pageSections];
      // The kind of break that puts a blank page before its section here.
      for (const kind of ['oddPage', 'evenPage']) {
        f.innerHTML = arguments[0].replace('KIND', kind);
        const w = P.repaginate(f, g, o);
        if (new Set(w.startsWith).size < w.startsWith.length || !/KIND/.test(arguments[0])) break;
      }
      const el = d.getElementById('edited');
      const out = P.repaginate(f, g, Object.assign({ changed: { blocks: new Set([el]), structural: false, moved: true } }, o));
      const edited = texts(out);
      return { span: out.span, edited, whole: texts(P.repaginate(f, g, o)), rowPieces: f.querySelectorAll('tr[data-tavlen-cont="row"]').length };`.replace('arguments[0]', JSON.stringify(c.html)).replace('arguments[0]', JSON.stringify(c.html)));
    assert.ok(r.span && r.span[0] > 0, c.name + ': the pass began near the edit ' + JSON.stringify(r.span));
    if (/row is cut/.test(c.name)) assert.ok(r.rowPieces >= 2, c.name + ': the row stands on three pages, ' + r.rowPieces);
    assert.deepEqual(r.edited, r.whole, c.name);
  }
});

test('in a long document laid out in slices, each undo after Enter, typed words, a pasted paragraph, words typed into a block cut at a page end, a page break, two paragraphs joined and a hundred pasted gives back the markup before it byte for byte, redo the markup after it, and words typed while the pages after them are still laid out keep every key', { skip: missing, timeout: 300000 }, async () => {
  const driver = await editor();
  await laidOut(driver, longFlow(60, 9));
  const markup = () => driver.execute(`${FRAME} const c = f.cloneNode(true); window.Paginate.normalise(c); return c.innerHTML;`);
  const original = await markup();
  const steps = [
    { where: 0.3, at: 20, keys: ['Enter'] },
    { where: 0.6, at: -1, text: ' with more words typed at the end of it, enough to run onto another line of the page' },
    { where: 0.5, at: -1, paste: 'A pasted paragraph that runs long enough to take several lines, so that the pages after it begin elsewhere than before.' },
    // The end of the piece that begins a page: the block is written whole, the layout cuts it again.
    { cut: true, text: ' and words typed into the rest of a block that a page end cut' },
    // A page break near the start moves every cut after it across the wrappers of blocks; a
    // paragraph joined to the one before takes a block out of its wrapper.
    { where: 0.02, at: 0, keys: ['Control+Enter'] },
    { where: 0.4, at: 0, keys: ['Backspace'] },
    { where: 0.7, at: -1, text: ' typed once the pages had moved' },
    // So many paragraphs in one wrapper that the next pass splits it.
    { where: 0.8, at: -1, paste: Array.from({ length: 110 }, (_, i) => 'Pasted line ' + i + '.').join('</p><p>') },
  ];
  const states = [original];
  for (const e of steps) {
    if (e.cut) {
      assert.ok(await driver.execute(`${FRAME}
        const p = window.Paginate.tops(f).find((b) => b.tagName === 'P' && b.getAttribute('data-tavlen-cont') === '1' && b.textContent.length > 20);
        if (!p) return false;
        const r = d.createRange(); r.selectNodeContents(p); r.collapse(false);
        const s = d.getSelection(); s.removeAllRanges(); s.addRange(r);
        document.getElementById('doc-frame').focus(); f.focus({ preventScroll: true }); return true;`), 'a paragraph is cut at a page end');
    } else await caretInto(driver, e.where, e.at);
    // Past the history's typing pause, so each step is an undo step of its own.
    await new Promise((r) => setTimeout(r, 900));
    await editAndSettle(driver, e);
    if (e.text) assert.equal(await driver.execute(`${FRAME} return f.textContent.includes(arguments[0]);`, [e.text.trim()]), true, 'every typed key is in the text');
    if (e.paste) assert.equal(await driver.execute(`${FRAME} return f.textContent.includes(arguments[0]);`, [e.paste.split('</p><p>').pop()]), true, 'the pasted paragraph is in the text');
    states.push(await markup());
  }
  await new Promise((r) => setTimeout(r, 900));
  // The last paragraph is far from every step: an undo or redo puts back the blocks that differ,
  // never the whole flow, so it stays the node it was. The pages come out as a whole pass lays
  // them out.
  await driver.execute(`${FRAME} const ps = window.Paginate.tops(f).filter((p) => p.tagName === 'P'); window.__farBlock = ps[ps.length - 1]; return true;`);
  const check = async (want, what) => {
    assertSame(await markup(), want, what);
    assert.equal(await driver.execute(`${FRAME} return f.contains(window.__farBlock);`), true, what + ': the blocks far from it were left as they were');
    const after = await driver.execute(LAYOUT);
    const whole = await driver.execute(`window.Tavlen.repaginate(); ${LAYOUT}`);
    assert.deepEqual([after.pages, after.starts], [whole.pages, whole.starts], what + ': pages and their starts');
  };
  for (let i = steps.length - 1; i >= 0; i--) {
    const before = await driver.execute('return window.Tavlen.layoutStats().layouts;');
    await press(driver, 'Control+z');
    await settled(driver, before);
    await check(states[i], 'undo of step ' + (i + 1));
  }
  for (let i = 1; i <= steps.length; i++) {
    const before = await driver.execute('return window.Tavlen.layoutStats().layouts;');
    await press(driver, 'Control+y');
    await settled(driver, before);
    await check(states[i], 'redo of step ' + i);
  }
});

// The history keeps each wrapper's markup while nothing in it changes. Here the history reads
// a wrapper just grown past its size, before the pass that splits it moves most of its blocks
// into new wrappers: the next read must not write them twice.
test('undo and redo after the layout split a wrapper the history had read give back the markup of each step', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  await laidOut(driver, longFlow(20, 9));
  await new Promise((r) => setTimeout(r, 900));
  const markup = () => driver.execute(`${FRAME} const c = f.cloneNode(true); window.Paginate.normalise(c); return c.innerHTML;`);
  const before = await driver.execute('return window.Tavlen.layoutStats().layouts;');
  const [grown, plain] = await driver.execute(`${FRAME} const P = window.Paginate;
    const wrappers = Array.from(f.querySelectorAll('[data-tavlen-group=""]'));
    const w = wrappers[1];
    for (let i = 0; i < 110; i++) { const p = d.createElement('p'); p.className = 's-body'; p.textContent = 'Added line ' + i + '.'; w.appendChild(p); }
    const first = P.tops(f).find((p) => p.tagName === 'P' && p.textContent.length > 20);
    const walk = d.createTreeWalker(first, 4); let t = walk.nextNode(); while (t && t.data.length < 6) t = walk.nextNode();
    const r = d.createRange(); r.setStart(t, 0); r.setEnd(t, 5);
    const s = d.getSelection(); s.removeAllRanges(); s.addRange(r);
    document.getElementById('doc-frame').focus(); f.focus({ preventScroll: true });
    // The command reads the document as it is before it makes its change, and before the pass.
    const c = f.cloneNode(true); P.normalise(c);
    document.getElementById('btn-bold').click();
    return [wrappers.length, c.innerHTML];`);
  await settled(driver, before);
  assert.ok(await driver.execute(`${FRAME} return f.querySelectorAll('[data-tavlen-group=""]').length;`) > grown, 'the pass split the grown wrapper');
  const bold = await markup();
  assert.notEqual(bold, plain, 'the bold changed the markup');
  for (const [key, want, what] of [['Control+z', plain, 'undo'], ['Control+y', bold, 'redo']]) {
    const n = await driver.execute('return window.Tavlen.layoutStats().layouts;');
    await press(driver, key);
    await settled(driver, n);
    assertSame(await markup(), want, what);
  }
});

test('Backspace at the start of the paragraph after a page break takes out the break alone, in one undo step', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  const BREAK = '<div class="s-pagebreak" data-page-break="1" contenteditable="false"></div>';
  const flow = '<p class="s-body">One</p>' + BREAK + '<p class="s-body">Two</p>';
  await driver.execute(`${FRAME} f.innerHTML = arguments[0]; window.Tavlen.repaginate();
    const p = f.querySelectorAll('p')[1]; const r = d.createRange(); r.setStart(p.firstChild, 0); r.collapse(true);
    const s = d.getSelection(); s.removeAllRanges(); s.addRange(r); document.getElementById('doc-frame').focus(); f.focus({ preventScroll: true }); return true;`, [flow]);
  const state = () => driver.execute(`${FRAME} const c = f.cloneNode(true); window.Paginate.normalise(c);
    return { pages: window.Tavlen.pages(), breaks: c.querySelectorAll('[data-page-break]').length, text: Array.from(c.querySelectorAll('p')).map((p) => p.textContent) };`);
  assert.deepEqual(await state(), { pages: 2, breaks: 1, text: ['One', 'Two'] });
  let before = await driver.execute('return window.Tavlen.layoutStats().layouts;');
  await press(driver, 'Backspace');
  await settled(driver, before);
  assert.deepEqual(await state(), { pages: 1, breaks: 0, text: ['One', 'Two'] });
  before = await driver.execute('return window.Tavlen.layoutStats().layouts;');
  await press(driver, 'Control+z');
  await settled(driver, before);
  assert.deepEqual(await state(), { pages: 2, breaks: 1, text: ['One', 'Two'] });
});

test('pages far from the view rest without moving anything; a selection over them, Ctrl+End and typing there find them laid out', { skip: missing, timeout: 300000 }, async (t) => {
  const driver = await editor();
  await settingFor(driver, t, { incremental: true });
  await laidOut(driver, longFlow(60, 13));
  // Every wrapper's place in the flow and that of every block awake (a resting wrapper's first
  // margin falls inside it), and the wrappers at rest with whether one meets the view.
  const places = `${FRAME} const top = f.getBoundingClientRect().top;
    return Array.from(f.querySelectorAll('[data-tavlen-group]')).concat(window.Paginate.tops(f)).map((b) => (b.parentNode.hasAttribute('data-tavlen-rest') ? null : b.getBoundingClientRect().top - top));`;
  const resting = () => driver.execute(`${FRAME}
    const s = document.getElementById('doc-scroll').getBoundingClientRect(), fr = document.getElementById('doc-frame').getBoundingClientRect();
    const z = fr.width / document.getElementById('doc-frame').offsetWidth;
    const rest = Array.from(f.querySelectorAll('[data-tavlen-rest]'));
    const seen = rest.filter((g) => { const r = g.getBoundingClientRect(); return fr.top + r.bottom * z > s.top && fr.top + r.top * z < s.bottom; });
    return { rest: rest.length, wrappers: f.querySelectorAll('[data-tavlen-group]:not([data-tavlen-group="shelf"])').length, seen: seen.length };`);
  const awake = await driver.execute(places);
  await driver.execute(`${FRAME} const ps = window.Paginate.tops(f).filter((p) => p.tagName === 'P'); ps[Math.floor(ps.length / 2)].scrollIntoView({ block: 'center' }); return true;`);
  await driver.waitFor(`${FRAME} return f.querySelectorAll('[data-tavlen-rest]').length > 0;`, 10000);
  await new Promise((r) => setTimeout(r, 600));
  const r = await resting();
  assert.ok(r.rest > r.wrappers / 2, JSON.stringify(r));
  assert.equal(r.seen, 0, 'no wrapper in view rests');
  assert.deepEqual((await driver.execute(places)).map((y, i) => [i, y]).filter(([i, y]) => y !== null && y !== awake[i]), [], 'every wrapper and every block awake stands where it stood');

  // A paragraph from a page at rest, and the last one.
  const far = await driver.execute(`${FRAME} const ps = window.Paginate.tops(f).filter((p) => p.tagName === 'P' && p.parentNode.hasAttribute('data-tavlen-rest'));
    return [ps[0].textContent.slice(0, 40), ps[ps.length - 1].textContent.slice(0, 40)];`);
  await driver.execute(`${FRAME} document.getElementById('doc-frame').focus(); f.focus({ preventScroll: true }); return true;`);
  await press(driver, 'Control+a');
  // The engine writes a copy's plain text from what is laid out: all of it wakes.
  const selected = await driver.waitFor(`${FRAME} return f.querySelector('[data-tavlen-rest]') ? null : d.getSelection().toString();`, 10000);
  for (const words of far) assert.ok(selected.includes(words), 'the selection reads ' + words);

  // Back to the middle, left to rest again; Ctrl+End and words typed there.
  await driver.execute(`${FRAME} const ps = window.Paginate.tops(f).filter((p) => p.tagName === 'P'); const p = ps[Math.floor(ps.length / 2)];
    const r = d.createRange(); r.setStart(p, 0); r.collapse(true); const s = d.getSelection(); s.removeAllRanges(); s.addRange(r); p.scrollIntoView({ block: 'center' }); return true;`);
  await driver.waitFor(`${FRAME} return window.Paginate.lastTop(f).parentNode.hasAttribute('data-tavlen-rest');`, 10000);
  const before = await driver.execute('return window.Tavlen.layoutStats().layouts;');
  await press(driver, 'Control+End');
  await typeText(driver, ' Typed at the very end');
  await settled(driver, before);
  const end = await driver.execute(`${FRAME} const last = window.Paginate.lastTop(f);
    const s = document.getElementById('doc-scroll').getBoundingClientRect(), fr = document.getElementById('doc-frame').getBoundingClientRect();
    const z = fr.width / document.getElementById('doc-frame').offsetWidth; const r = last.getBoundingClientRect();
    return { text: last.textContent.slice(-22), resting: last.parentNode.hasAttribute('data-tavlen-rest'), inView: fr.top + r.bottom * z > s.top && fr.top + r.top * z < s.bottom };`);
  assert.deepEqual(end, { text: ' Typed at the very end', resting: false, inView: true });
  const live = await driver.execute(LAYOUT);
  const whole = await driver.execute(`window.Tavlen.repaginate(); ${LAYOUT}`);
  assert.equal(live.pages, whole.pages);
  assert.deepEqual(live.starts, whole.starts);
});

test('a selection over wrappers far from the view keeps them awake, and wakes those of them at rest, wherever its ends stand', { skip: missing, timeout: 300000 }, async (t) => {
  const driver = await editor();
  await laidOut(driver, longFlow(40, 5));
  // Only the calls below set wrappers at rest.
  await driver.execute(`const P = window.Paginate; window.__rest = P.rest; P.rest = () => ({ rested: 0, more: false }); return true;`);
  t.after(() => driver.execute(`if (window.__rest) window.Paginate.rest = window.__rest; return true;`));
  const rows = [
    { name: 'ends in the text of two far wrappers', ends: `const a = d.createTreeWalker(gs[k], 4).nextNode(), z = d.createTreeWalker(gs[k + 2], 4).nextNode(); r.setStart(a, 2); r.setEnd(z, 3);` },
    { name: 'ends at places in the flow itself', ends: `const kids = Array.from(f.children), i = kids.findIndex((c) => c === gs[k] || c.contains(gs[k])); r.setStart(f, i); r.setEnd(f, i + 1);` },
  ];
  for (const row of rows) {
    const r = await driver.execute(`${FRAME} const P = window.Paginate; P.wakeAll(f); document.getElementById('doc-scroll').scrollTop = 0;
      const gs = Array.from(f.querySelectorAll('[data-tavlen-group]:not([data-tavlen-group="shelf"])')); const k = gs.length - 6;
      const r = d.createRange(); ${row.ends}
      const first = window.__rest(f, 0, 2500, {});
      const met = gs.filter((g) => r.intersectsNode(g));
      const restingBefore = met.filter((g) => g.hasAttribute('data-tavlen-rest')).length;
      const resting = (list) => list.filter((g) => g.hasAttribute('data-tavlen-rest')).length;
      // After every call, not only the last: the first wakes them, the next must leave them awake.
      let metResting = 0;
      for (let i = 0, x = { more: true }; (x.more || i < 2) && i < 100; i++) { x = window.__rest(f, 0, 2500, { range: r, most: 3 }); metResting += resting(met); }
      return { first: first.rested, met: met.length, restingBefore, metResting, othersResting: resting(gs.filter((g) => !met.includes(g))), near: resting(gs.slice(0, 2)) };`);
    assert.ok(r.first > 6 && r.met >= 1 && r.restingBefore === r.met, row.name + ': ' + JSON.stringify(r));
    assert.deepEqual([r.metResting, r.near], [0, 0], row.name + ': wrappers met by the selection or in view at rest');
    assert.ok(r.othersResting >= r.first - r.met, row.name + ': the others stay at rest ' + JSON.stringify(r));
  }
  const after = await driver.execute(LAYOUT);
  const whole = await driver.execute(`window.Tavlen.repaginate(); ${LAYOUT}`);
  assert.deepEqual([after.pages, after.starts], [whole.pages, whole.starts]);
});

test('a layout that leaves the caret where it was does not move the selection: no selection change is reported', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  await inFlow(driver, longFlow(6, 3), `window.Tavlen.repaginate(); const p = P.tops(f).filter((e) => e.tagName === 'P' && !e.hasAttribute('data-tavlen-generated'))[3];
    const t = d.createTreeWalker(p, 4).nextNode(); const r = d.createRange(); r.setStart(t, 5); r.collapse(true);
    d.getSelection().removeAllRanges(); d.getSelection().addRange(r); window.__caretNode = t; return true;`);
  await driver.executeAsync('const done = arguments[0]; setTimeout(() => done(true), 50);');
  const r = await driver.executeAsync(`const done = arguments[0]; const d = document.getElementById('doc-frame').contentDocument;
    let n = 0; const count = () => { n++; }; d.addEventListener('selectionchange', count);
    for (let i = 0; i < 3; i++) window.Tavlen.repaginate();
    setTimeout(() => { d.removeEventListener('selectionchange', count); const s = d.getSelection();
      done({ changes: n, same: s.anchorNode === window.__caretNode && s.anchorOffset === 5 && s.isCollapsed }); }, 100);`);
  assert.deepEqual(r, { changes: 0, same: true });
});

test('after a pass laid out in slices down to the end, a key that leaves a paragraph there as tall as before needs no pass, and words that add a line lay the pages out as a whole pass does', { skip: missing, timeout: 300000 }, async (t) => {
  const driver = await editor();
  await settingFor(driver, t, { incremental: true });
  await laidOut(driver, longFlow(40, 5));
  // A page break near the start moves every page after it: they are laid out in slices.
  await caretInto(driver, 0.05, 10);
  await new Promise((r) => setTimeout(r, 400));
  await editAndSettle(driver, { keys: ['Control+Enter'] });
  const broke = await driver.execute('return [window.Tavlen.layoutStats().span, window.Tavlen.pages()];');
  assert.ok(broke[0] && broke[0][0] > 0 && broke[0][1] === broke[1] - 1, 'the pass went on to the last page: ' + JSON.stringify(broke));
  // A paragraph far below, measured by those slices.
  await caretInto(driver, 0.8, 5);
  await new Promise((r) => setTimeout(r, 400));
  const tall = `${FRAME} return window.Paginate.topOf(f, d.getSelection().anchorNode).getBoundingClientRect().height;`;
  const h0 = await driver.execute(tall);
  await editAndSettle(driver, { text: 'x' });
  const h1 = await driver.execute(tall);
  if (Math.abs(h1 - h0) < 0.01) assert.equal(await driver.execute('return window.Tavlen.layoutStats().span;'), null, 'a key that moved no line made no pass');
  await editAndSettle(driver, { text: ' and then enough words to run past the end of this line and onto one more line of the page' });
  assert.ok(await driver.execute(tall) > h1 + 1, 'the words added a line');
  const after = await driver.execute(LAYOUT);
  const whole = await driver.execute(`window.Tavlen.repaginate(); ${LAYOUT}`);
  assert.deepEqual([after.pages, after.starts], [whole.pages, whole.starts]);
});

test('a pass in slices that leaves every costly step to a slice of its own (waking a wrapper at rest, merging an old cut, cutting a block, readying the block after a heading) lays out the pages a whole pass does', { skip: missing, timeout: 300000 }, async (t) => {
  const driver = await editor();
  await settingFor(driver, t, { incremental: true, slicePause: 0 });
  await laidOut(driver, longFlow(40, 5));
  // Rows: a page break put in near the start moves every page after it, and taking it out moves
  // them back; the wrappers below the first pages are set at rest before each.
  const rows = [
    { name: 'a page break put in near the start', where: 0.04, at: 10, keys: ['Control+Enter'], many: true },
    { name: 'the page break taken out', where: null, keys: ['Backspace'], many: true },
    { name: 'Enter in the middle', where: 0.5, at: 20, keys: ['Enter'] },
  ];
  for (const e of rows) {
    if (e.where !== null) await caretInto(driver, e.where, e.at);
    // The view at the top, as a person at the caret sees it: the pass lays out at once the pages
    // down to the one in view, so a view left far down by the test before took them all in one.
    await driver.execute(`document.getElementById('doc-scroll').scrollTop = 0; return true;`);
    await new Promise((r) => setTimeout(r, 400));
    const rested = await driver.execute(`${FRAME} const s = d.getSelection(); window.Paginate.rest(f, 0, 2500, { keep: [s.anchorNode] });
      return f.querySelectorAll('[data-tavlen-rest]').length;`);
    assert.ok(rested > 3, e.name + ': wrappers at rest ' + rested);
    const before = await driver.execute('return window.Tavlen.layoutStats().layouts;');
    await editAndSettle(driver, e);
    const slices = (await driver.execute('return window.Tavlen.layoutStats().layouts;')) - before;
    const after = await driver.execute(LAYOUT);
    const whole = await driver.execute(`window.Tavlen.repaginate(); ${LAYOUT}`);
    if (e.many) assert.ok(slices > 10, e.name + ': slices ' + slices);
    assert.equal(after.pages, whole.pages, e.name + ': page count');
    assert.deepEqual(after.starts, whole.starts, e.name + ': page starts');
    const off = after.heights.map((h, i) => [i, h, whole.heights[i]]).filter(([, a, b]) => !(Math.abs(a - b) < 0.02));
    assert.deepEqual(off, [], e.name + ': page-start spacers');
  }
});

test('a pass in slices whose last block is a list of items with margins, cut at a page end, goes on in slices to its end, and lays the pages out as a whole pass does', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  let items = '';
  // Items with margins of their own: the list is cut at once, not on paper.
  for (let i = 1; i <= 12; i++) items += '<li style="margin-bottom:2px">item ' + i + ' of the list that ends the document</li>';
  const r = await inFlow(driver, '<p class="s-body">A short paragraph.</p><ul>' + items + '</ul>', `
    const was = P.incremental; P.incremental = true;
    try {
      const g = P.geometry({});
      P.repaginate(f, g, { gap: 24, keepCaret: false });
      // The paragraph grows until the list, on the first page so far, reaches halfway past its foot.
      const first = P.firstTop(f), list = P.lastTop(f);
      const top = f.getBoundingClientRect().top, box = list.getBoundingClientRect();
      first.style.paddingBottom = (g.top + g.contentHeight - box.height / 2 - (box.top - top)) + 'px';
      // A pause before every block: the pass also pauses once it has passed the last one.
      let x = P.repaginate(f, g, { gap: 24, keepCaret: false, changed: { blocks: [first], structural: false }, slices: { until: -1, first: 0 } });
      let n = 0;
      while (x && x.partial && n < 1000) { x = x.more(-1); n++; }
      const texts = (a) => a.startsWith.map((el) => (el.hasAttribute('data-tavlen-cont') ? '+' : '') + el.tagName + ':' + el.textContent.slice(0, 24));
      const sliced = { pages: x.pages, starts: texts(x), inSlices: !!x.sliced, slices: n };
      const whole = P.repaginate(f, g, { gap: 24, keepCaret: false });
      return { sliced, whole: { pages: whole.pages, starts: texts(whole) } };
    } finally { P.incremental = was; }`);
  assert.ok(r.sliced.slices > 1, 'slices ' + r.sliced.slices);
  assert.equal(r.sliced.inSlices, true, 'the pass went on in slices to its end');
  assert.deepEqual([r.sliced.pages, r.sliced.starts], [r.whole.pages, r.whole.starts]);
  assert.deepEqual(r.whole.starts.map((s) => s.slice(0, 4)), ['+UL:'], 'the list is cut once');
});

test('a pass in slices that is told before every slice that the window was busy longer than a slice still lays out a block each slice, and ends as a whole pass does', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  const r = await inFlow(driver, longFlow(12, 3), `
    const was = P.incremental; P.incremental = true;
    try {
      const g = P.geometry({});
      P.repaginate(f, g, { gap: 24, keepCaret: false });
      // The first block grows by a third of a page: every page after it moves.
      const first = P.firstTop(f);
      first.style.paddingBottom = Math.round(g.contentHeight / 3) + 'px';
      const blocks = P.tops(f).length;
      let x = P.repaginate(f, g, { gap: 24, keepCaret: false, changed: { blocks: [first], structural: false }, slices: { until: -1, first: 0 } });
      let n = 0;
      while (x && x.partial && n < 4 * blocks) { x = x.more(3, 1000); n++; }
      const texts = (a) => a.startsWith.map((el) => (el.hasAttribute('data-tavlen-cont') ? '+' : '') + el.tagName + ':' + el.textContent.slice(0, 24));
      const sliced = { pages: x.pages, starts: texts(x), done: !x.partial, inSlices: !!x.sliced, slices: n, blocks };
      const whole = P.repaginate(f, g, { gap: 24, keepCaret: false });
      return { sliced, whole: { pages: whole.pages, starts: texts(whole) } };
    } finally { P.incremental = was; }`);
  assert.equal(r.sliced.done, true, 'the pass ended within ' + 4 * r.sliced.blocks + ' slices');
  assert.ok(r.sliced.slices > 10, 'slices ' + r.sliced.slices);
  assert.equal(r.sliced.inSlices, true, 'the pass went on in slices to its end');
  assert.deepEqual([r.sliced.pages, r.sliced.starts], [r.whole.pages, r.whole.starts]);
});

test('what a pass in slices leaves hidden of the old pages, the passes after it leave alone, and a wrapper going to rest takes it out', { skip: missing, timeout: 300000 }, async (t) => {
  const driver = await editor();
  await settingFor(driver, t, { incremental: true });
  await laidOut(driver, longFlow(40, 5));
  const RETIRED = '[data-tavlen-generated="retired"]';
  // No wrapper goes to rest on its own meanwhile: what the passes hide stays where they leave it.
  await driver.execute(`const P = window.Paginate; window.__rest = P.rest; P.rest = () => ({ rested: 0, more: false }); return true;`);
  t.after(() => driver.execute(`if (window.__rest) window.Paginate.rest = window.__rest; return true;`));
  await caretInto(driver, 0.04, 10);
  await editAndSettle(driver, { keys: ['Control+Enter'] });
  const left = await driver.execute(`${FRAME} return f.querySelectorAll('${RETIRED}').length;`);
  assert.ok(left > 3, 'spacers left hidden after the page break: ' + left);
  // Taking the break out lays the same pages out again, past everything the first pass hid.
  await driver.execute(`${FRAME} const old = new Set(f.querySelectorAll('${RETIRED}'));
    const w = window.__hidden = { old, touched: 0 };
    w.mo = new d.defaultView.MutationObserver((rs) => { for (const r of rs) if (old.has(r.target)) w.touched++; });
    w.mo.observe(f, { attributes: true, subtree: true }); return true;`);
  await editAndSettle(driver, { keys: ['Backspace'] });
  const touched = await driver.execute(`const w = window.__hidden; for (const r of w.mo.takeRecords()) if (w.old.has(r.target)) w.touched++; w.mo.disconnect(); return w.touched;`);
  assert.equal(touched, 0, 'changes to what an earlier pass hid');
  const r = await driver.execute(`${FRAME} const s = d.getSelection(); window.Paginate.rest = window.__rest; window.Paginate.rest(f, 0, 2500, { keep: [s.anchorNode] });
    return [f.querySelectorAll('[data-tavlen-rest]').length, f.querySelectorAll('[data-tavlen-rest] > ${RETIRED}').length, f.querySelectorAll('${RETIRED}').length];`);
  assert.ok(r[0] > 3, 'wrappers at rest ' + r[0]);
  assert.equal(r[1], 0, 'hidden leftovers in wrappers at rest');
  assert.ok(r[2] < left, 'hidden leftovers in all: ' + r[2] + ' of ' + left);
  const after = await driver.execute(LAYOUT);
  const whole = await driver.execute(`window.Tavlen.repaginate(); ${LAYOUT}`);
  assert.deepEqual([after.pages, after.starts], [whole.pages, whole.starts]);
});

test('keys that join text from two pages (Backspace at a piece, Delete at a cut, typing or deleting over a page end) write no styles of their own into the document', { skip: missing, timeout: 300000 }, async () => {
  const driver = await editor();
  let paras = '';
  for (let i = 0; i < 60; i++) paras += '<p class="s-body">Para ' + i + ' text here.</p>';
  const html = '<p class="s-body">' + 'Before. '.repeat(200) + '</p><p class="s-body">Long ' + 'word '.repeat(900) + 'end.</p>' + paras;
  const PIECE = `const piece = P.tops(f).find((e) => e.getAttribute('data-tavlen-cont') === '1'); const head = P.tops(f).find((e) => e.hasAttribute('data-tavlen-cut'));
    const last = (el) => { const w = d.createTreeWalker(el, 4); let t, l = null; while ((t = w.nextNode())) l = t; return l; };`;
  const cases = [
    { name: 'Backspace at the start of a piece', key: 'Backspace', at: `${PIECE} const t = d.createTreeWalker(piece, 4).nextNode(); r.setStart(t, 0); r.collapse(true);` },
    { name: 'Delete at the end of a cut piece', key: 'Delete', at: `${PIECE} const l = last(head); r.setStart(l, l.data.length); r.collapse(true);` },
    { name: 'a letter typed over a page end', type: 'X', at: `${PIECE} const l = last(head); r.setStart(l, l.data.length - 6); r.setEnd(d.createTreeWalker(piece, 4).nextNode(), 6);` },
    { name: 'paragraphs over two pages deleted', key: 'Backspace', blocks: -48, at: `const ps = P.tops(f).filter((e) => /^Para/.test(e.textContent)); r.setStart(ps[2].firstChild, 3); r.setEnd(ps[50].firstChild, 3);` },
  ];
  const written = `${FRAME} const c = window.Paginate.normalise(f.cloneNode(true)); return { html: c.innerHTML, text: c.textContent, blocks: c.children.length };`;
  for (const c of cases) {
    await laidOut(driver, html);
    const gone = await driver.execute(`${FRAME} const P = window.Paginate; const r = d.createRange(); ${c.at}
      d.getSelection().removeAllRanges(); d.getSelection().addRange(r);
      document.getElementById('doc-frame').focus(); f.focus({ preventScroll: true }); return r.collapsed ? 1 : r.toString().length;`);
    const before = await driver.execute(written);
    const n = await driver.execute('return window.Tavlen.layoutStats().layouts;');
    if (c.type) await typeText(driver, c.type); else await press(driver, c.key);
    await settled(driver, n);
    const after = await driver.execute(written);
    assert.equal(after.text.length, before.text.length - gone + (c.type || '').length, c.name + ': the text');
    assert.equal(after.blocks, before.blocks + (c.blocks || 0), c.name + ': the blocks');
    assert.deepEqual(after.html.match(/<span[^>]*>/g), null, c.name + ': spans written');
    const layout = await driver.execute(LAYOUT);
    const whole = await driver.execute(`window.Tavlen.repaginate(); ${LAYOUT}`);
    assert.deepEqual([layout.pages, layout.starts], [whole.pages, whole.starts], c.name + ': the pages after it');
  }
});

// How far the frame and the stage (in the frame's pixels) reach past the last page's foot, and
// how far the frame's own document is scrolled within it.
const EXTENT = `${FRAME} const boxes = d.querySelectorAll('#tavlen-pages > .tavlen-page'); const last = boxes[boxes.length - 1];
  const fr = document.getElementById('doc-frame'); const z = fr.getBoundingClientRect().width / parseFloat(getComputedStyle(fr).width);
  const foot = last.getBoundingClientRect().bottom - d.documentElement.getBoundingClientRect().top;
  return { frame: Math.round(parseFloat(getComputedStyle(fr).height) - foot), stage: Math.round(document.getElementById('doc-stage').getBoundingClientRect().height / z - foot),
    within: d.scrollingElement.scrollTop };`;

test('the scroll extent ends at the last page whenever the view comes near it, and the frame is never shorter than its pages', { skip: missing, timeout: 300000 }, async () => {
  const driver = await editor();
  const scrollTo = async (where) => {
    await driver.execute(`const s = document.getElementById('doc-scroll'); s.scrollTop = ${where === 'end' ? 's.scrollHeight' : '0'}; return true;`);
    await driver.execute('return new Promise((r) => requestAnimationFrame(() => setTimeout(() => r(true), 0)));');
  };
  // Blocks taken out of or put in at the end, with the view at the top or at the end.
  const cases = [
    ['pages taken out far below the view', 'top', `const ps = window.Paginate.tops(f); for (const p of ps.slice(-40)) p.remove();`],
    ['pages put in far below the view', 'top', `for (let i = 0; i < 40; i++) { const p = d.createElement('p'); p.textContent = 'Added at the end ' + i + ' of forty, long enough to take two lines of the page at this width and this size of type.'; f.appendChild(p); }`],
    ['pages taken out with the end in view', 'end', `const ps = window.Paginate.tops(f); for (const p of ps.slice(-40)) p.remove();`],
    ['pages put in with the end in view', 'end', `for (let i = 0; i < 40; i++) { const p = d.createElement('p'); p.textContent = 'Added at the end ' + i; f.appendChild(p); }`],
  ];
  const exact = (x) => Math.abs(x.frame) <= 1 && Math.abs(x.stage) <= 1 && x.within === 0;
  for (const [what, view, edit] of cases) {
    await laidOut(driver, longFlow(30, 3));
    await scrollTo(view);
    const pages = await driver.execute('return window.Tavlen.pages();');
    await driver.execute(`${FRAME} ${edit} window.Tavlen.repaginate(); return true;`);
    assert.notEqual(await driver.execute('return window.Tavlen.pages();'), pages, what + ': the edit moves the last page');
    const now = await driver.execute(EXTENT);
    assert.ok(now.frame >= -1 && now.stage >= -1 && now.within === 0, what + ': ' + JSON.stringify(now));
    if (view === 'end') assert.ok(exact(now), what + ', at once: ' + JSON.stringify(now));
    await scrollTo('end');
    const end = await driver.execute(EXTENT);
    assert.ok(exact(end), what + ', once the view is at the end: ' + JSON.stringify(end));
  }
});
