'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');
const F = load('shell/formats.js');
load('formats-tavlen.js');

test('formats by name, labels and routes of Save', () => {
  const cases = [['/a/b/Report.DOCX', 'docx'], ['x.qtvn', 'qtvn'], ['x.xlsx', null], ['noext', null]];
  for (const [path, id] of cases) assert.equal(F.fromPath('tavlen', path), id, path);
  assert.equal(F.label('tavlen', 'docx'), 'Word document (.docx)');
  assert.equal(F.label('tavlen', 'qtvn'), 'Tavlen document (.qtvn)');
  assert.deepEqual(F.routeSave({ app: 'tavlen', format: 'qtvn', path: '', saveAs: false }), { action: 'pick', format: 'qtvn', extensions: ['qtvn', 'docx'] });
  assert.deepEqual(F.routeSave({ app: 'tavlen', format: 'docx', path: 'f1', saveAs: true }).extensions, ['docx', 'qtvn']);
  assert.deepEqual(F.routeSave({ app: 'tavlen', format: 'docx', path: 'f1', saveAs: false }), { action: 'write', path: 'f1', format: 'docx' });
});

test('the own format carries everything; Word blocks its writer gaps and unknown features', () => {
  assert.equal(F.blockedReason('tavlen', 'qtvn', 'anything-at-all'), false);
  assert.equal(F.blockedReason('tavlen', 'docx', 'bold'), false);
  assert.equal(F.blockedReason('tavlen', 'docx', 'footnote'), false);
  assert.equal(F.blockedReason('tavlen', 'docx', 'card'), false);
  assert.equal(F.blockedReason('tavlen', 'docx', 'list-restart'), false, 'the writer numbers a restarted list from where it starts');
  assert.equal(F.blockedReason('tavlen', 'docx', 'font-embedding'), 'Fonts are not embedded in Word files yet.');
  assert.equal(F.blockedReason('tavlen', 'docx', 'no-such'), 'This control is not in the Word document (.docx) feature list yet.');
  let told = null;
  assert.equal(F.allow('tavlen', 'docx', 'font-embedding', (reason, id) => { told = [reason, id]; }), false);
  assert.deepEqual(told, ['Fonts are not embedded in Word files yet.', 'font-embedding']);
});

test('tables are validated with their sentences', () => {
  const rows = [
    { id: 'a', label: 'A', state: 'carried' },
    { id: 'a', label: 'A', state: 'carried' },
    { id: 'b', label: 'B', state: 'nope' },
    { id: 'c', label: 'C', state: 'unverified' },
    { id: 'd', label: 'D', state: 'writer-gap', reason: 'Word cannot hold it.', detect: '.d' },
    { id: 'e', label: 'E', state: 'format-limit', reason: 'r', undetectable: 'u' },
  ];
  assert.deepEqual(F.validateTable({ features: rows }), [
    'a appears twice',
    'b has state "nope"',
    'c is unverified and says what is not known (note)',
    'c is unverified and says neither how a document using it is found (detect) nor why it cannot be (undetectable)',
    'd is a writer gap and its reason says the format cannot hold it',
    'e is a format limit with no spec citation',
    'e is a format limit with no negative control',
  ]);
  assert.deepEqual(F.validateTable({}), ['no features list']);
  assert.throws(() => F.register('x', { formats: [{ id: 'a', label: 'A', ext: 'a' }] }), { message: 'the first format of x must be the suite\'s own' });
});

test('a format tracker changes only through Save as once edited', () => {
  const seen = [];
  const t = F.track('tavlen', 'qtvn', { onChange: (n, p, via) => seen.push([n, p, via]) });
  t.set('docx');
  t.markEdited();
  assert.throws(() => t.set('qtvn'), { message: 'the format is set before the first edit; use convert() after it' });
  assert.throws(() => t.convert('qtvn'), { message: 'a format change on a document with content goes through Save as' });
  t.convert('qtvn', 'save-as');
  t.reset('qtvn');
  assert.throws(() => t.reset('pdf'), { message: 'unknown format pdf for tavlen' });
  assert.deepEqual(seen, [['docx', 'qtvn', 'set'], ['qtvn', 'docx', 'save-as']]);
});

test('sentences of the notice', () => {
  assert.equal(F.notCheckedSentence([{ label: 'Charts', count: 1 }, { label: 'Cards', count: 2 }]), 'Tavlen has not checked what Word keeps of: charts, cards (2).');
  assert.deepEqual(F.lossSentences([{ label: 'Embedded fonts', count: 3, reason: 'Fonts are not embedded in Word files yet.' }]),
    ['Embedded fonts (3): Fonts are not embedded in Word files yet, so it would be left out.']);
  const nine = Array.from({ length: 10 }, (_, i) => ({ item: 'x' + i, count: 1 }));
  assert.match(F.otherSentence(nine), /x7, and 2 more\. Word may show those parts differently/);
  assert.deepEqual(F.leftOutSentences([{ n: 1, alt: 'Cat', left: 'a TIFF', detail: '', where: 'on page 2' }]), ['Picture 1 (Cat) will not be in the Word file: a TIFF. It is on page 2.']);
});

test('scans count what Word loses, what nobody checked, and markup no row accounts for', { skip: NO_DOM }, () => {
  const win = dom('<body><div id="flow"><ol start="3"><li>a</li></ol><div class="s-card">c</div><div class="s-card">d</div>' +
    '<p style="border: 1px solid; border-radius: 2px; color: red; letter-spacing: 3px">p</p><img style="margin-right: 2px"><font>f</font></div>' +
    '<div id="head"><p class="s-card">h</p></div></body>');
  const scopes = [win.document.getElementById('flow'), win.document.getElementById('head')];
  assert.deepEqual(F.findInDocument(scopes, 'tavlen', 'docx', {}).map((r) => [r.id, r.count]), []);
  assert.deepEqual(F.findInDocument(scopes, 'tavlen', 'docx', { 'embedded-fonts': 2 }).map((r) => [r.id, r.count]), [['font-embedding', 2]]);
  assert.deepEqual(F.notChecked(scopes, 'tavlen', 'docx', { language: 1 }).map((r) => [r.id, r.count]),
    [['document-language', 1], ['card', 3], ['paragraph-border', 1]]);
  assert.deepEqual(F.otherContent(scopes, 'tavlen').map((o) => o.item), ['<font>', 'style border-radius', 'style letter-spacing']);
});

test('blocked controls stay on screen, say why, swallow clicks and restore exactly', { skip: NO_DOM }, () => {
  const win = dom('<body><button id="b" data-feature="font-embedding" title="Own">x</button><button id="c" data-feature="bold" disabled>y</button>' +
    '<div id="m" data-feature="font-embedding">menu</div></body>');
  const d = win.document;
  let clicked = 0;
  d.getElementById('m').addEventListener('click', () => { clicked++; });
  let told = null;
  const r = F.apply(d, 'tavlen', 'docx', { onBlocked: (reason, id) => { told = id; } });
  assert.equal(r.blocked, 2);
  const b = d.getElementById('b');
  assert.equal(b.disabled, true);
  assert.equal(b.title, 'Fonts are not embedded in Word files yet.');
  assert.ok(b.classList.contains('mq-format-blocked'));
  const m = d.getElementById('m');
  assert.equal(m.getAttribute('aria-disabled'), 'true');
  m.click();
  assert.equal(clicked, 0);
  assert.equal(told, 'font-embedding');
  F.apply(d, 'tavlen', 'qtvn');
  assert.equal(b.disabled, false);
  assert.equal(b.title, 'Own');
  assert.equal(d.getElementById('c').disabled, true);
  assert.equal(m.hasAttribute('title'), false);

  // Features the table lacks, each once, in the order the controls give them.
  const other = dom('<body><i data-feature="no-such"></i><i data-feature="bold"></i><i data-feature="no-other"></i><i data-feature="no-such"></i></body>');
  assert.deepEqual(F.apply(other.document, 'tavlen', 'docx').unknown, ['no-such', 'no-other']);
  assert.deepEqual(F.apply(other.document, 'tavlen', 'qtvn').unknown, []);
});

test('the question names the file it replaces only when it replaces one', () => {
  const cases = [
    [{ intent: 'save', fileLabel: 'Word file' }, 'Before this replaces the Word file'],
    [{ intent: 'new', targetLabel: 'Word document (.docx)', fileLabel: 'Word file' }, 'Before this is saved as Word document (.docx)'],
    [{ intent: 'change', targetLabel: 'Word document (.docx)' }, 'Before the format changes'],
  ];
  for (const [request, heading] of cases) assert.equal(F.lossTitle(request), heading, request.intent);
});

test("the page's own markup of a Word file and its own marks are no formatting from elsewhere", { skip: NO_DOM }, () => {
  const M = load('docmodel.js');
  const run = (extra) => Object.assign({ text: 'x', br: false, b: false, i: false, u: false, strike: false, sup: false, sub: false, mono: false, color: '', highlight: '', sizePt: 0, font: '', link: '' }, extra);
  const model = { title: 't', blocks: [
    { kind: 'p', style: 'Body', rtl: true, runs: [run({ text: 'rtl', rtl: true }), run({ u: true, underlineColor: 'FF0000' })] },
    // A Word paragraph's right indent.
    { kind: 'p', style: 'Body', indentRightTwips: 360, runs: [run({})] },
    { kind: 'textbox', blocks: [{ kind: 'p', style: 'Body', runs: [run({})] }], boxFit: 'fixed', heightPx: 40, widthPx: 100, boxInsets: [7, 4, 7, 4] },
    { kind: 'list', ordered: true, start: 3, items: [{ runs: [run({})], level: 0, rtl: true }] },
  ] };
  const win = dom('<body><div id="flow"></div></body>');
  const flow = win.document.getElementById('flow');
  flow.innerHTML = M.toFlow(model) + '<p class="s-body"><span data-comment="c1" class="comment-active">said</span></p>';
  assert.deepEqual(F.otherContent([flow], 'tavlen'), []);
});

test('the loss question: its title, sentences and buttons in order, the first focused; Escape cancels', { skip: NO_DOM }, async () => {
  const cases = [
    [{ intent: 'save', fileLabel: 'Report.docx', sentences: ['Comments are dropped.'], offerCopy: true },
      'Before this replaces the Report.docx', ['Save as another file', 'Save over it', 'Cancel'], 1, 'go'],
    [{ intent: 'new', targetLabel: 'Markdown', sentences: ['Tables become text.', 'Pictures are left out.'] },
      'Before this is saved as Markdown', ['Continue', 'Cancel'], 1, 'cancel'],
    [{ intent: 'change', sentences: ['Fields become text.'] }, 'Before the format changes', ['Continue', 'Cancel'], null, 'cancel'],
  ];
  const saved = globalThis.document;
  try {
    for (const [request, title, labels, click, answer] of cases) {
      const win = dom();
      globalThis.document = win.document;
      const asked = F.confirmLoss(request);
      const dialog = win.document.querySelector('dialog.mq-format-loss');
      assert.equal(dialog.querySelector('h2').textContent, title);
      assert.equal(dialog.getAttribute('aria-labelledby'), dialog.querySelector('h2').id);
      assert.deepEqual(Array.from(dialog.querySelectorAll('li')).map((li) => li.textContent), request.sentences);
      const buttons = Array.from(dialog.querySelectorAll('.mq-close-guard-actions > button'));
      assert.deepEqual(buttons.map((b) => b.textContent), labels);
      assert.equal(win.document.activeElement, buttons[0]);
      if (click === null) dialog.dispatchEvent(new win.Event('cancel', { cancelable: true }));
      else buttons[click].click();
      assert.equal(await asked, answer, title);
      assert.equal(win.document.querySelector('dialog'), null, 'the dialog is gone once answered');
    }
  } finally {
    globalThis.document = saved;
  }
});
