'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./helpers');
const M = load('main.js');

test('file labels never show an id', () => {
  const names = new Map([['f1', 'named.qtvn']]);
  const hex = 'f' + '0123456789abcdef'.repeat(2);
  const cases = [
    ['', {}, 'the document'],
    ['f1', {}, 'named.qtvn'],
    [hex, { path: hex, docName: 'Open.qtvn' }, 'Open.qtvn'],
    [hex, {}, 'the document'],
    ['C:\\docs\\x.qtvn', {}, 'x.qtvn'],
    ['/a/0123456789ABCDEF0', { docName: 'D' }, 'D'],
  ];
  for (const [id, current, want] of cases) assert.equal(M.labelFor(id, names, current), want, id);
});

test('the title follows the heading until one is typed', () => {
  assert.deepEqual(M.titleRule('', 'Untitled document', null, 'Report'), { title: 'Report', manifestTitle: 'Report', autoTitle: 'Report', box: 'Report', typed: false });
  const typed = M.titleRule('My title', 'Report', 'Report', 'Other');
  assert.equal(typed.title, 'My title');
  assert.equal(typed.typed, true);
  assert.equal(M.titleRule('My title', 'My title', 'Report', 'Other').title, 'My title');
  assert.equal(M.titleRule('', 'Report', 'Report', 'Changed').title, 'Changed');
  assert.equal(M.titleRule('', 'Fixed', null, 'Changed').title, 'Fixed');
  assert.equal(M.headingText('  a \n  b  ' + 'x'.repeat(200)).length, 120);
});

test('window title, saved mark, side pane and notices', () => {
  assert.equal(M.windowTitle(true, 'Notes'), '\u2022 Notes \u2014 Tavlen');
  assert.equal(M.windowTitle(false, ''), 'Tavlen \u2014 Tavlen');
  assert.deepEqual(M.savedText(false, ''), { text: 'Not saved yet', cls: 'unsaved' });
  assert.deepEqual(M.savedText(false, 'f1'), { text: 'Saved', cls: 'saved' });
  assert.deepEqual(M.savedText(true, 'f1'), { text: 'Unsaved', cls: 'unsaved' });
  assert.deepEqual(M.sidePaneBounds(700), { max: 300, initial: 320 });
  assert.deepEqual(M.sidePaneBounds(2000), { max: 600, initial: 470 });
  assert.equal(M.repairNotice(1, 0), 'Repaired this document: 1 block shared its identifier with another. Save to keep the repair.');
  assert.equal(M.repairNotice(2, 3), 'Repaired this document: 2 blocks shared their identifier with another, 3 stale merge references were dropped. Save to keep the repair.');
  assert.equal(M.repairNotice(0, 0), '');
  assert.equal(M.copyTypeOf('x.PDF'), 'pdf');
  assert.equal(M.copyTypeOf('x.qtvn'), null);
  assert.equal(M.DOCUMENT_POLICY, "default-src 'none'; img-src data: blob:; style-src 'unsafe-inline'; font-src data:; form-action 'none'; base-uri 'none'");
});

const { dom, NO_DOM } = require('./helpers');

test('the document policy is the first child of the real head, whatever stands before it', { skip: NO_DOM }, () => {
  const win = dom();
  const cases = [
    ['<!DOCTYPE html><!-- <head> --><html><head><title>a <head> b</title></head><body><p id="flow">x</p></body></html>', true],
    ['<p title="<head>">no doctype, no head</p>', false],
    ['<script>alert(1)</script><html><head></head><body></body></html>', false],
  ];
  for (const [html, standards] of cases) {
    const out = M.underPolicy(html);
    assert.equal(out.startsWith('<!DOCTYPE html>'), standards, html);
    const doc = new win.DOMParser().parseFromString(out, 'text/html');
    const first = doc.head.firstElementChild;
    assert.equal(first.getAttribute('http-equiv'), 'Content-Security-Policy', html);
    assert.equal(first.getAttribute('content'), M.DOCUMENT_POLICY);
  }
});

test('the chrome\'s first rules stand in the frame\'s head from its first layout, last and marked as the editor\'s own', { skip: NO_DOM }, () => {
  const win = dom();
  const html = '<html><head><style>p { color: red; }</style></head><body><ol class="s-footnotes" data-note-kind="foot"><li>n</li></ol></body></html>';
  const doc = new win.DOMParser().parseFromString(M.underPolicy(html, 'ol.s-footnotes { display: none; }'), 'text/html');
  const last = doc.head.lastElementChild;
  assert.equal(last.id, 'tavlen-chrome');
  assert.equal(last.getAttribute('data-tavlen-generated'), 'chrome');
  assert.equal(last.textContent, 'ol.s-footnotes { display: none; }');
  assert.equal(doc.head.querySelectorAll('style').length, 2, 'the document\'s own sheet stays');
  const plain = new win.DOMParser().parseFromString(M.underPolicy(html), 'text/html');
  assert.equal(plain.getElementById('tavlen-chrome'), null);
});

test('what navigates the frame or connects on its own is taken out, and nothing else', { skip: NO_DOM }, () => {
  const win = dom();
  const out = M.underPolicy('<html><head><meta http-equiv=" Refresh " content="0;url=http://x"><meta http-equiv="content-language" content="en">' +
    '<link rel="stylesheet preconnect" href="http://x"><link rel="prefetcher" href="y"><link rel="DNS-Prefetch" href="z"></head><body></body></html>');
  const doc = new win.DOMParser().parseFromString(out, 'text/html');
  assert.deepEqual(Array.from(doc.querySelectorAll('meta')).map((m) => m.getAttribute('http-equiv')), ['Content-Security-Policy', 'content-language']);
  assert.deepEqual(Array.from(doc.querySelectorAll('link')).map((l) => l.getAttribute('rel')), ['prefetcher']);
});

test('a transfer\'s markup and text are kept for a paste whose pictures cannot be read, after the engine empties it', () => {
  const live = { html: '<p>kept</p>', plain: 'kept' };
  const transfer = { getData: (t) => (t === 'text/html' ? live.html : t === 'text/plain' ? live.plain : '') };
  const cases = [
    [transfer, ['<p>kept</p>', 'kept', '']],
    [{ getData() { throw new Error('gone'); } }, ['', '', '']],
    [null, ['', '', '']],
  ];
  for (const [data, want] of cases) {
    const rest = M.transferText(data);
    live.html = ''; live.plain = '';
    assert.deepEqual(['text/html', 'text/plain', 'Files'].map((t) => rest.getData(t)), want);
    live.html = '<p>kept</p>'; live.plain = 'kept';
  }
});

test('find counts every occurrence at offsets into the text itself, whatever the case folding', () => {
  const cases = [
    // [text, search, match case, offsets]
    ['The theme', 'the', false, [0, 4]],
    ['The theme', 'the', true, [4]],
    ['aaa', 'aa', false, [0, 1]],
    ['a.b a*b (x)', 'a.b', false, [0]],
    ['a.b a*b (x)', '(x)', false, [8]],
    ['x\\y', '\\', false, [1]],
    // A dotted capital I lower-cases to two characters: later offsets must not move.
    ['\u0130stanbul and the sea', 'the', false, [13]],
    ['\u0130stanbul and the sea', 'THE', false, [13]],
    ['hidden \u0000\u0000\u0000 the', 'the', false, [11]],
    ['', 'x', false, []],
    ['abc', '', false, []],
  ];
  for (const [text, what, matchCase, want] of cases) {
    const got = M.findMatches(text, what, matchCase);
    assert.deepEqual(got, want, JSON.stringify([text, what, matchCase]));
    for (const at of got) assert.equal(text.substr(at, what.length).toLowerCase(), what.toLowerCase());
  }
});

test('turns come one to a task, in the order asked, and a dropped one never comes', async () => {
  // A channel that counts the messages on their way; closed at the end so the test can end.
  let onTheWay = 0, most = 0;
  const opened = [], failures = [];
  class Channel {
    constructor() {
      const ch = new MessageChannel();
      opened.push(ch);
      // What a turn throws ends the task, as the engine reports it, and is kept here.
      const port1 = { set onmessage(fn) { ch.port1.onmessage = () => { onTheWay--; try { fn(); } catch (e) { failures.push(e.message); } }; } };
      const port2 = { postMessage: (m) => { onTheWay++; most = Math.max(most, onTheWay); ch.port2.postMessage(m); } };
      this.port1 = port1; this.port2 = port2;
    }
  }
  const turns = M.turnQueue(Channel);
  const ran = [];
  let dAt = 0;
  // The measures' record of the turns, the one that failed among them.
  const record = turns.record([]);
  const done = new Promise((resolve) => {
    turns.at(() => { ran.push('a'); turns.at(() => { ran.push('d'); dAt = performance.now(); resolve(); }); });
    const b = turns.at(() => ran.push('b'));
    turns.at(() => { ran.push('c'); throw new Error('a turn that fails'); });
    turns.drop(b);
  });
  try { await done; } finally { for (const ch of opened) ch.port1.close(); }
  assert.deepEqual(ran, ['a', 'c', 'd']);
  assert.deepEqual(failures, ['a turn that fails']);
  // The measures read when the editor's last turn ended.
  assert.ok(turns.lastEnded() >= dAt && dAt > 0);
  assert.equal(most, 1);
  assert.equal(record.length, 3);
  assert.ok(record.every(([begin, end], i) => begin <= end && (i === 0 || record[i - 1][1] <= begin)));
  assert.ok(record[2][1] >= dAt);
});

test('a turn asked for just before the engine\'s frame waits for the frame, and for no frame longer than its limit', () => {
  // A clock, frames and timers of the test's own: frames come every `every` ms while asked for,
  // but none within `quiet` ([from, to)); the clock moves to each step's time, running what
  // falls due on the way.
  const run = (every, steps, quiet = [0, 0]) => {
    let now = 0, frame = null;
    const timers = [], ran = [];
    const clock = M.frameClock((f) => { frame = f; }, () => now, (fn, ms) => { const h = { at: now + ms, fn, on: true }; timers.push(h); return { cancel: () => { h.on = false; } }; }, 6, 50);
    const nextFrame = () => {
      if (!frame || !every) return Infinity;
      let t = Math.ceil((now + 1e-9) / every) * every;
      while (t >= quiet[0] && t < quiet[1]) t += every;
      return t;
    };
    const until = (t) => {
      for (;;) {
        const timer = timers.filter((h) => h.on).sort((a, b) => a.at - b.at)[0];
        const next = Math.min(nextFrame(), timer ? timer.at : Infinity);
        if (next > t) break;
        now = next;
        if (timer && timer.at === next) { timer.on = false; timer.fn(); } else { const f = frame; frame = null; f(); }
      }
      now = t;
    };
    for (const [t, name] of steps) { until(t); clock.when(() => ran.push([name, now])); }
    until(1000);
    return { ran, interval: clock.interval() };
  };
  const cases = [
    // [what, frames every (ms, 0 for none), asked at [time, name], when each ran, no frames within]
    ['no frame seen yet: at once', 16, [[1, 'a']], [['a', 1]]],
    ['well before the next frame: at once', 16, [[1, 'a'], [18, 'b']], [['a', 1], ['b', 18]]],
    ['just before the next frame: right after it', 16, [[1, 'a'], [28, 'b']], [['a', 1], ['b', 32]]],
    ['two waiting go on with the same frame, in order', 16, [[1, 'a'], [28, 'b'], [29, 'c']], [['a', 1], ['b', 32], ['c', 32]]],
    ['no frames at all (a hidden window): at once', 0, [[1, 'a'], [5, 'b']], [['a', 1], ['b', 5]]],
    ['frames stop after one was seen: after the limit, and once though they come back', 16, [[1, 'a'], [29, 'b']], [['a', 1], ['b', 79]], [20, 150]],
    ['the last frame long ago: at once', 16, [[1, 'a'], [20, 'b'], [200, 'c']], [['a', 1], ['b', 20], ['c', 200]]],
  ];
  for (const [what, every, steps, want, quiet] of cases) assert.deepEqual(run(every, steps, quiet).ran, want, what);
  // On a faster display the clock learns the frames' rate from a stream of turns and keeps to
  // half a frame: a turn 3 ms before the frame waits, one 5 ms before goes on.
  const stream = [];
  for (let t = 1; t < 120; t += 2) stream.push([t, t]);
  const fast = run(8, stream);
  assert.ok(Math.abs(fast.interval - 8) < 0.5, String(fast.interval));
  for (const [name, at] of fast.ran.filter(([n]) => n > 80)) assert.equal(at, 8 - (name % 8) < 4 ? Math.ceil(name / 8) * 8 : name, String(name));
});

test('two texts share as many characters at their start and end as they truly do, a difference on either side of a block of comparison included', () => {
  const long = 'x'.repeat(3000);
  const cases = [
    ['', '', 0, 0],
    ['abc', 'abc', 3, 3],
    ['abc', 'abd', 2, 0],
    ['abc', 'zbc', 0, 2],
    ['abc', 'abcdef', 3, 0],
    [long, long.slice(0, 1023) + 'y' + long.slice(1024), 1023, 3000 - 1024],
    [long, long.slice(0, 1024) + 'y' + long.slice(1025), 1024, 3000 - 1025],
    [long, long.slice(0, 2048) + 'y' + long.slice(2049), 2048, 3000 - 2049],
    [long + 'a', long + 'b', 3000, 0],
    ['a' + long, 'b' + long, 0, 3000],
    [long, long + long, 3000, 3000],
  ];
  for (const [a, b, start, end] of cases) {
    assert.equal(M.commonStart(a, b), start, `start of ${a.length} and ${b.length}`);
    assert.equal(M.commonEnd(a, b), end, `end of ${a.length} and ${b.length}`);
  }
});

test('a Word save names each chart by what the Word file gets', { skip: NO_DOM }, () => {
  const win = dom();
  const C = load('charts.js');
  const png = 'iVBORw0KGgo=';
  const table = (title, extra) => JSON.stringify(Object.assign({ type: 'column', title, columns: ['Month', 'Sales'], rows: [['Jan', '3'], ['Feb', '4']] }, extra || {}));
  const chart = (attrs) => {
    const el = win.document.createElement('div');
    el.className = 's-chart';
    for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v);
    return el;
  };
  const long = 'L'.repeat(300);
  const cases = [
    ['nothing but a kept Word chart', [chart({ 'data-chart': table('Kept'), 'data-png': png, 'data-tavlen-chart': 'chart1' })], 'charts:0:0:0::', []],
    ['one made, untitled', [chart({ 'data-chart': table(''), 'data-png': png })], 'charts:1:0:1::',
      ['1 chart goes to Word as a chart made from its table, without a workbook: Word shows it and can change its look, but cannot edit the numbers.']],
    ['a kept one counts in the positions, a long title is cut', [
      chart({ 'data-chart': table('Kept'), 'data-png': png, 'data-tavlen-chart': 'chart1' }),
      chart({ 'data-chart': table(long), 'data-png': png }),
      chart({ 'data-chart': table(''), 'data-png': png }),
    ], 'charts:2:0:2:2:', [
      'The chart \u201c' + 'L'.repeat(60) + '\u2026\u201d has a title, series name or category longer than 255 characters, which the Word file gets cut to 255.',
      '2 charts go to Word as charts made from their tables, without a workbook: Word shows them and can change their look, but cannot edit the numbers.']],
    ['changed ones, a picture and a bare one', [
      chart({ 'data-chart': table('Sales'), 'data-png': png, 'data-tavlen-chart-changed': 'chart1' }),
      chart({ 'data-chart': table('Pie', { type: 'pie', rows: [['a', '0']] }), 'data-png': png, 'data-tavlen-chart-changed': 'chart2' }),
      chart({ 'data-chart': table('Bare'), 'data-png': 'not base64!' }),
      chart({ 'data-chart': '{broken' }),
    ], 'charts:1:1:4::chart1m,chart2p', [
      'The chart \u201cSales\u201d came from Word and was changed here, so the Word file gets a new chart made from its table where Word\'s chart was, without Word\'s formatting and workbook.',
      'The chart \u201cPie\u201d came from Word and was changed here, so the Word file gets a picture of it where Word\'s chart was.',
      '1 chart goes to Word as a chart made from its table, without a workbook: Word shows it and can change its look, but cannot edit the numbers.',
      '1 chart will be a picture in the Word file: the table and the chart type stay in Tavlen, and Word cannot edit them.',
      '2 charts have no picture to give Word and will be a line with their names.']],
    ['two pictures, one bare', [
      chart({ 'data-chart': table('A', { type: 'pie', rows: [['a', '0']] }), 'data-png': png }),
      chart({ 'data-chart': table('B', { type: 'pie', rows: [['a', '0']] }), 'data-png': png }),
      chart({ 'data-chart': table('C') }),
    ], 'charts:0:2:3::', [
      '2 charts will be pictures in the Word file: the table and the chart type stay in Tavlen, and Word cannot edit them.',
      '1 chart has no picture to give Word and will be a line with its name.']],
  ];
  for (const [what, charts, key, sentences] of cases) {
    const got = M.chartNotice(charts, C);
    assert.equal(got.key, key, what);
    assert.deepEqual(got.sentences, sentences, what);
  }
});

test('pictures whose outline their wrap does not give are other content, merged and in order', () => {
  const cases = [
    [[{ item: 'style x', count: 2 }], 0, [{ item: 'style x', count: 2 }]],
    [[{ item: 'style x', count: 2 }], 3, [{ item: 'style shape-outside', count: 3 }, { item: 'style x', count: 2 }]],
    [[{ item: 'style x', count: 2 }, { item: 'style shape-outside', count: 1 }], 1, [{ item: 'style shape-outside', count: 2 }, { item: 'style x', count: 2 }]],
    [[{ item: 'a', count: 5 }], 1, [{ item: 'a', count: 5 }, { item: 'style shape-outside', count: 1 }]],
  ];
  for (const [other, strays, want] of cases) assert.deepEqual(M.withStrayShapes(other, strays), want, JSON.stringify(other) + strays);
});

test('the toast after a Word file opened names its comments and tracked changes', () => {
  const cases = [
    [0, 0, 'Opened Plan.docx'],
    [1, 2, 'Opened Plan.docx, with 1 comment and 2 tracked changes'],
    [3, 0, 'Opened Plan.docx, with 3 comments'],
    [0, 1, 'Opened Plan.docx, with 1 tracked change'],
  ];
  for (const [comments, changes, want] of cases) assert.equal(M.openedWordToast('Plan.docx', comments, changes), want);
});
