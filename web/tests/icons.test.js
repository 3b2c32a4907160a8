'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { load, dom, NO_DOM, WEB } = require('./helpers');
const Icons = load('shell/icons.js');

// The shared set, in its order: the context menu and the other applications of the suite
// look drawings up by these names.
const SET = ('cut copy paste more bold italic underline strike painter clear alignLeft alignCenter alignRight justify ' +
  'indentMore indentLess bullets numbering lineHeight newSlide duplicate trash image text link table chart shape elements ' +
  'front back up down chevronDown fileNew fileOpen closeFile folderOpen fileImport folderExport filePdf filePptx recents ' +
  'playFromStart playFromHere presenterView rehearse narrationAdd narrationRecord narrationStop narrationTime ' +
  'narrationRemove clearTimings stream streamStop join facilitatorAdd facilitatorEdit facilitatorRemove styleTitle ' +
  'heading1 heading2 heading3 body quote codeBlock superscript subscript firstLine altText pageBreak pageSetup margins ' +
  'orientation columns header footer pageNumber footnote ruler spacing hr find replace wordCount zoomIn zoomOut pan ' +
  'zoomLayer fullExtent mapHome map identify select clearSelection print theme open newDoc exportPdf toc tocPage citation ' +
  'bibliography footnoteMark endnote present save undo redo refresh check external restore star markRead markUnread tag ' +
  'folder attach rename colour deleteForever emptyTrash selectAll pastePlain hideRows fillDown rowAbove rowBelow ' +
  'columnLeft tableAdd columnRight deleteRow deleteColumn cellMerge cellSplit rowHeader sortAsc sortDesc sum fx filter ' +
  'fillColour textColour percent currency decimalMore decimalLess freeze headings gridlines formulaBar sheetAdd csvExport ' +
  'xlsxExport goToEnd commentAdd trackChanges rejectChange acceptAll rejectAll comments average countHash minimum maximum ' +
  'fnMath fnLogical fnText fnDate recalcSheet recalcBook help borders valignTop valignMiddle valignBottom wrapText ' +
  'mergeCentre commaStyle sortFilter filterClear filterOptions dropdownList chartTypes layout resetSlide fontGrow ' +
  'fontShrink shapes arrange pictureAlignLeft pictureAlignCenter pictureAlignRight pictureEarlier pictureLater ' +
  'pictureDelete tableDelete keepTogether keepWithNext oddEvenPages marginGuides ribbonBottom spelling language ' +
  'acceptChange commentPrevious commentNext changePrevious changeNext commentDelete showFinal objLeft objCentre objRight ' +
  'objTop objMiddle objBottom distributeH distributeV groupObjects ungroupObjects bringForward sendBackward rotateLeft ' +
  'rotateRight flipHorizontal flipVertical lockAspect selectionPane shapeFill shapeOutline section pageFirst pagePrevious ' +
  'pageNext pageLast locationBack locationForward hand selectAnnotation fitPage fitWidth actualSize thumbnails bookmark ' +
  'highlighter pen eraser textBox line arrow rectangle ellipse opacity lineWidth singlePage twoPages pagedScroll ' +
  'continuousScroll readingMode fullScreen dimPage formFields fieldPrevious fieldNext requiredCheck sign signatures ' +
  'certificate').split(' ');

test('the set holds the 271 shared drawings in their order, all in one frame and none in a fixed colour', () => {
  assert.equal(SET.length, 271);
  assert.deepEqual(Object.keys(Icons.ICONS), SET);
  const open = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="16" height="16" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">';
  const seen = new Map();
  for (const [name, svg] of Object.entries(Icons.ICONS)) {
    assert.ok(svg.startsWith(open) && svg.endsWith('</svg>'), name);
    const inner = svg.slice(open.length, -'</svg>'.length);
    assert.ok(inner.length > 0, name);
    assert.doesNotMatch(inner, /#[0-9a-f]{3}|rgb|<svg/i, name + ' names a colour or nests a frame');
    assert.doesNotMatch(inner, /fill="(?!none|currentColor)/, name);
    seen.set(inner, (seen.get(inner) || []).concat(name));
  }
  // Only the chevron pair may share a drawing (the select arrow draws the same path).
  const shared = [...seen.values()].filter((names) => names.length > 1);
  assert.deepEqual(shared, [['down', 'chevronDown']]);
  assert.match(Icons.ICONS.check, /<path d="m5 12 5 5 9-10"\/>/);
  assert.match(Icons.ICONS.chevronDown, /<path d="m6 9 6 6 6-6"\/>/);
  assert.match(Icons.ICONS.selectAll, /<rect x="3" y="3" width="18" height="18" rx="2" stroke-dasharray="3 2"\/><path d="m8 12 3 3 5-6"\/>/);
});

test('every drawing the page names exists: the ribbon, the tile slots and the editor wiring', () => {
  const names = new Set();
  const html = fs.readFileSync(path.join(WEB, 'index.html'), 'utf8');
  for (const m of html.matchAll(/data-icon="([^"]+)"/g)) names.add(m[1]);
  const main = fs.readFileSync(path.join(WEB, 'main.js'), 'utf8');
  const lists = main.slice(main.indexOf('const ICONS_REPLACE'), main.indexOf('function applyIcons'));
  for (const m of lists.matchAll(/\['[a-z0-9-]+', '([A-Za-z0-9]+)'\]/g)) names.add(m[1]);
  assert.ok(names.size > 60);
  for (const n of names) assert.ok(Object.prototype.hasOwnProperty.call(Icons.ICONS, n), n);
});

test('apply turns a button into an icon button and keeps its own words apart from its tooltip', { skip: NO_DOM }, () => {
  const win = dom('<!DOCTYPE html><body>' +
    '<button id="a" title="Paste (Ctrl+V), or Ctrl+Shift+V for plain text">Paste</button>' +
    '<button id="b">Save</button><button id="c"></button><button id="d">Odd</button></body>');
  const saved = globalThis.document;
  globalThis.document = win.document;
  try {
    const cases = [
      // id, icon, keepText, title, aria-label, the words shown, classes
      ['a', 'paste', true, 'Paste (Ctrl+V), or Ctrl+Shift+V for plain text', 'Paste (Ctrl+V), or Ctrl+Shift+V for plain text', 'Paste', 'ribbon-icon-btn with-label'],
      ['b', 'save', false, 'Save', 'Save', null, 'ribbon-icon-btn'],
      ['c', 'undo', true, '', '', '', 'ribbon-icon-btn with-label'],
    ];
    for (const [id, icon, keepText, title, label, words, cls] of cases) {
      Icons.apply(id, icon, { keepText });
      const el = win.document.getElementById(id);
      assert.equal(el.getAttribute('title'), title, id);
      assert.equal(el.getAttribute('aria-label'), label, id);
      assert.equal(el.className, cls, id);
      assert.ok(el.firstElementChild.tagName.toLowerCase() === 'svg', id);
      const span = el.querySelector('span');
      assert.equal(span ? span.textContent : null, words, id);
    }
    // An unknown name or a missing element leaves the page as it was.
    const before = win.document.body.innerHTML;
    Icons.apply('d', 'noSuchIcon');
    Icons.apply('nowhere', 'save');
    assert.equal(win.document.body.innerHTML, before);
  } finally {
    globalThis.document = saved;
  }
});
