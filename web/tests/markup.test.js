'use strict';
// The page's markup is a contract: the modules find every control by its id and read the
// attributes the markup gives. These tests read index.html as the page loads it, scripts off.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { dom, NO_DOM, WEB } = require('./helpers');

const HTML = fs.readFileSync(path.join(WEB, 'index.html'), 'utf8');
const page = () => dom(HTML).document;
const hidden = (el) => el.hasAttribute('hidden') || el.classList.contains('hidden');

test('the head: charset, viewport, title and the stylesheets in their order', { skip: NO_DOM }, () => {
  const d = page();
  assert.equal(d.querySelector('meta[charset]').getAttribute('charset'), 'UTF-8');
  assert.equal(d.querySelector('meta[name="viewport"]').getAttribute('content'), 'width=device-width, initial-scale=1.0');
  assert.equal(d.title, 'Tavlen');
  assert.deepEqual(Array.from(d.querySelectorAll('link[rel="stylesheet"]')).map((l) => l.getAttribute('href')), [
    'shell/theme.css', 'shell/ribbon.css', 'shell/chrome.css', 'shell/ribbon-collapse.css', 'shell/ribbon-mobile.css',
    'shell/titlebar.css', 'editor.css', 'phone.css']);
});

test('the modules load in their fixed order, the editor wiring last, each one served', { skip: NO_DOM }, () => {
  const ORDER = ['shell/titlebar.js', 'shell/icons.js', 'shell/context-menu.js', 'shell/account.js', 'shell/ulid.js',
    'shell/block-ids.js', 'tavlen-doc.js', 'equations.js', 'charts.js', 'wrap.js', 'word-numbers.js', 'docmodel.js', 'markdown.js', 'spelling.js',
    'spelling-dialog.js', 'paste.js', 'doc-sanitise.js', 'paginate.js', 'layout.js', 'tavlen-view.js', 'margin-select.js', 'tables.js',
    'table-resize.js', 'table-styles.js', 'commands.js', 'dialogs.js', 'history.js', 'shell/clipboard-images.js', 'font-embed.js',
    'font-producer.js', 'layout-stamp.js', 'docio.js', 'docx-payload.js', 'docx-parts.js', 'outline.js', 'content-controls.js',
    'doc-protect.js', 'line-numbers.js', 'autospace.js', 'tabs.js', 'live.js', 'comments.js', 'track.js', 'shell/update-gate.js', 'updates.js',
    'shell/ribbon-fit.js', 'shell/ribbon-collapse.js', 'shell/ribbon-slots.js', 'shell/registry-menu.js', 'shell/ribbon-mobile.js',
    'shell/loss-notice.js', 'shell/phone-clipboard.js', 'phone-commands.js', 'tavlen-menu.js', 'cite-editor.js', 'cite-sidebar.js', 'shell/panes.js',
    'shell/wheel-zoom.js', 'shell/about.js', 'shell/close-guard.js', 'shell/reveal.js', 'shell/name-in-documents.js',
    'shell/file-watch.js', 'shell/formats.js', 'formats-tavlen.js', 'phone-ribbon.js', 'phone-paper.js', 'word-fonts.js',
    'embedded-fonts.js', 'convert.js', 'main.js'];
  const loaded = Array.from(page().querySelectorAll('script')).map((s) => s.getAttribute('src'));
  assert.deepEqual(loaded, ORDER);
  for (const m of loaded) assert.ok(fs.existsSync(path.join(WEB, m)), m + ' is served');
  assert.equal(Array.from(page().querySelectorAll('script')).filter((s) => !s.getAttribute('src')).length, 0, 'no inline script');
  // The first module asks the host its first question while the stylesheets still load: a
  // script after them would wait for every one of them and the page's first layout.
  const first = page().querySelector('script');
  assert.equal(first.parentElement.tagName, 'HEAD');
  assert.ok(first.compareDocumentPosition(page().querySelector('link[rel="stylesheet"]')) & 4, 'before the stylesheets');
});

test('the body: its regions in order, and every id once', { skip: NO_DOM }, () => {
  const d = page();
  assert.equal(d.body.getAttribute('tabindex'), '-1');
  const kids = Array.from(d.body.children).filter((e) => e.tagName !== 'SCRIPT').map((e) => e.id || e.className);
  assert.deepEqual(kids.slice(0, 2), ['editor', 'backstage']);
  assert.equal(kids.slice(2, 20).every((id) => id.startsWith('modal-')), true, kids.join(' '));
  assert.deepEqual(kids.slice(20), ['update-bar', 'toast-container']);
  const editor = Array.from(d.getElementById('editor').children).map((e) => e.id || e.className);
  assert.deepEqual(editor, ['ribbon', 'reviewer-bar', 'editor-workspace', 'status-bar']);
  const ids = Array.from(d.querySelectorAll('[id]')).map((e) => e.id);
  assert.deepEqual(ids.filter((id, i) => ids.indexOf(id) !== i), []);
  const frame = d.getElementById('doc-frame');
  assert.equal(frame.getAttribute('title'), 'Document');
  assert.equal(frame.hasAttribute('sandbox'), false);
  assert.equal(frame.parentElement.id, 'doc-stage');
  assert.equal(frame.parentElement.parentElement.id, 'doc-scroll');
});

test('the tab strip and the panels pair up, Home open, the contextual tabs hidden', { skip: NO_DOM }, () => {
  const d = page();
  const strip = d.querySelector('.ribbon-tabs');
  assert.ok(strip.hasAttribute('data-mo-caption-host'));
  const tabs = Array.from(strip.querySelectorAll('.ribbon-tab')).map((t) => [t.textContent, t.dataset.tab, t.dataset.context || '',
    t.hasAttribute('data-destination'), t.classList.contains('active'), hidden(t)]);
  assert.deepEqual(tabs, [
    ['File', 'file', '', true, false, false], ['Home', 'home', '', false, true, false], ['Insert', 'insert', '', false, false, false],
    ['Layout', 'layout', '', false, false, false], ['References', 'references', '', false, false, false],
    ['Review', 'review', '', false, false, false], ['View', 'view', '', false, false, false],
    ['Table', 'ctx-table', 'table', false, false, true], ['Text box', 'ctx-textbox', 'textbox', false, false, true],
    ['Picture', 'ctx-image', 'image', false, false, true]]);
  assert.equal(strip.lastElementChild.className, 'mo-titlebar-drag');
  assert.ok(strip.lastElementChild.querySelector('.mo-titlebar-title'));
  const panels = Array.from(d.querySelectorAll('.ribbon-content > .ribbon-panel'));
  assert.deepEqual(panels.map((p) => p.dataset.tab), ['home', 'insert', 'layout', 'references', 'review', 'view', 'ctx-table', 'ctx-textbox', 'ctx-image']);
  assert.deepEqual(panels.filter((p) => p.classList.contains('active')).map((p) => p.dataset.tab), ['home']);
});

test('at start everything but the editor itself is hidden', { skip: NO_DOM }, () => {
  const d = page();
  const shown = (sel) => Array.from(d.querySelectorAll(sel)).filter((e) => !hidden(e)).map((e) => e.id || e.className);
  assert.deepEqual(shown('.modal'), [], 'every dialog');
  assert.deepEqual(shown('#backstage, #update-bar, #form-lock, #reviewer-bar, #cite-sidebar, #comments-pane, #cite-handle, #image-order-group'), []);
  // Every group More is hidden except the two permanent ones.
  const mores = Array.from(d.querySelectorAll('details.group-more, #style-more'));
  assert.ok(mores.length > 20);
  assert.deepEqual(mores.filter((m) => !hidden(m)).map((m) => m.id).sort(), ['insert-links-more', 'style-more']);
  assert.deepEqual(Array.from(d.querySelectorAll('[data-permanent]')).map((m) => m.id).sort(), ['insert-links-more', 'style-more']);
});

test('the Home groups: floors and shed priorities', { skip: NO_DOM }, () => {
  const d = page();
  const group = (label) => Array.from(d.querySelectorAll('.ribbon-panel[data-tab="home"] .ribbon-group'))
    .find((g) => g.querySelector('.ribbon-group-label').textContent === label);
  const shed = (g) => Array.from(g.querySelectorAll('[data-shed]')).map((e) => {
    const named = e.matches('label') ? e.querySelector('select, input') : e;
    return named.id + ':' + e.getAttribute('data-shed');
  });
  const cases = [
    ['Clipboard', '2', ['paste-split:5', 'btn-cut:1', 'btn-copy:4', 'btn-paste-plain:6', 'btn-undo:3', 'btn-redo:2']],
    ['Styles', '1', ['btn-style-title:2', 'btn-style-h1:5', 'btn-style-h2:4', 'btn-style-h3:3', 'btn-style-subtitle:1', 'btn-style-body:6']],
    ['Font', '2', ['font-family:11', 'font-size:9', 'btn-bold:12', 'btn-italic:10', 'btn-underline:8', 'btn-strike:5', 'btn-superscript:3',
      'btn-subscript:2', 'text-colour-split:7', 'highlight-split:6', 'btn-clear-format:4', 'btn-format-painter:1']],
    ['Paragraph', '2', ['btn-align-left:14', 'btn-align-center:12', 'btn-align-right:10', 'btn-align-justify:9', 'btn-bullets:13',
      'btn-numbering:11', 'btn-indent-less:6', 'btn-indent-more:7']],
    ['Editing', null, []],
  ];
  for (const [label, floor, want] of cases) {
    const g = group(label);
    assert.ok(g, label);
    assert.equal(g.getAttribute('data-floor'), floor, label);
    assert.deepEqual(shed(g), want, label);
  }
  assert.equal(d.getElementById('style-more').querySelector('summary').getAttribute('title'), 'Every style');
});

test('the dialogs: ids, headings, main buttons and the texts other modules fill', { skip: NO_DOM }, () => {
  const d = page();
  const cases = [
    ['modal-password', 'Password', 'password-ok', true], ['modal-note', 'Footnote', 'note-ok', true],
    ['modal-caption', 'Insert caption', 'caption-ok', true], ['modal-equation', 'Equation', 'equation-ok', true],
    ['modal-chart', 'Chart', 'chart-ok', true], ['modal-columns', 'Columns', 'columns-ok', true],
    ['modal-xref', 'Cross-reference', 'xref-ok', true], ['modal-section', 'Section', 'section-ok', true],
    ['modal-table', 'Insert table', 'table-ok', true], ['modal-link', 'Link', 'link-ok', true],
    ['modal-anchor', 'Anchor', 'anchor-ok', true], ['modal-setup', 'Page setup', 'setup-ok', true],
    ['modal-furniture', 'Edit header', 'furniture-ok', true], ['modal-dictionaries', 'Spelling dictionaries', 'dict-close', false],
    ['modal-recover', 'Unsaved changes were found', 'recover-open', false],
    ['modal-import-notes', 'Imported, with changes', 'import-notes-ok', false],
    ['modal-not-opened', 'The file was not opened', 'not-opened-ok', false],
    ['modal-find', 'Find and replace', 'find-replace-all', true],
  ];
  assert.equal(d.querySelectorAll('.modal').length, cases.length);
  for (const [id, heading, main, cross] of cases) {
    const m = d.getElementById(id);
    assert.ok(m && m.matches('div.modal.hidden'), id);
    assert.equal(m.querySelector('.modal-content > .modal-header > h3').textContent, heading, id);
    assert.equal(!!m.querySelector('.modal-header > button.modal-close[data-close]'), cross, id + ' close cross');
    assert.ok(m.querySelector('.modal-footer #' + main), id + ' ' + main);
  }
  assert.deepEqual(Array.from(d.querySelectorAll('#modal-recover .modal-footer button')).map((b) => [b.id, b.textContent]),
    [['recover-discard', 'Discard'], ['recover-open', 'Recover']]);
  assert.ok(d.querySelector('#modal-recover .modal-content').classList.contains('modal-small'));
  assert.equal(d.getElementById('modal-find').getAttribute('data-enter'), 'find-next');
  assert.equal(d.getElementById('import-notes-ok').textContent, 'OK');
});

test('the status bar and the File page carry the texts they start with', { skip: NO_DOM }, () => {
  const d = page();
  const text = (id) => d.getElementById(id).textContent;
  assert.equal(text('status-page'), 'Page 1 of 1');
  assert.equal(text('status-words'), '0 words');
  assert.equal(text('status-saved'), 'Saved');
  assert.equal(text('zoom-label'), '100%');
  const zoom = d.getElementById('zoom-slider');
  assert.deepEqual([zoom.min, zoom.max, zoom.step, zoom.value], ['40', '200', '5', '100']);
  assert.equal(d.getElementById('status-format').getAttribute('title'), 'The format this document is saved in');
  assert.deepEqual(Array.from(d.querySelectorAll('.backstage-item')).map((b) => b.textContent.trim()), ['Info', 'New', 'Open', 'Export', 'Login', 'About']);
  assert.equal(d.getElementById('backstage').hasAttribute('data-mo-below-caption'), true);
  assert.equal(d.getElementById('embed-selected-font').checked, true);
  assert.equal(d.getElementById('meta-tags').getAttribute('placeholder'), 'comma separated');
});

test('the view modes and the page turns carry their labels and tooltips', { skip: NO_DOM }, () => {
  const d = page();
  const seen = (id) => [d.getElementById(id).textContent.trim(), d.getElementById(id).getAttribute('title')];
  assert.deepEqual(['btn-view-scroll', 'btn-view-pages', 'btn-view-two'].map(seen), [
    ['Scroll', 'Scroll through the pages as one column'],
    ['One page', 'Show one page at a time and turn pages'],
    ['Two pages', 'Show two pages side by side and turn them in pairs']]);
  assert.equal(d.getElementById('page-view-prev').getAttribute('title'), 'Previous page (Page Up)');
  assert.equal(d.getElementById('page-view-next').getAttribute('title'), 'Next page (Page Down)');
  assert.equal(d.getElementById('page-view-at').textContent, 'Page 1 of 1');
});
