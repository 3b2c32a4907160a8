/* The editor page's wiring: joins the document part, pagination, editing commands, undo, file
   input and output, the format registry and the shell to the ribbon, and keeps the state of the
   one open document. Runs once per window as one closed scope; only a few entry points are
   published. Under node it exports its pure functions for tests instead of starting.
   Laid out top to bottom: constants, the state, the pure helpers and the node export, the page and
   the other modules' record, then one region per concern (services, frame, painting, zoom, editing,
   caret, menus, ribbon, opening, recovery, saving, exports, file page, insert, set-up), each ending
   in one frozen object of what the other regions may call, and last the start. */
(function (root) {
  'use strict';

  // ---- constants ------------------------------------------------------------------------------------

  const GAP = 24;
  const AUTOSAVE_PAUSE = 2000;
  const RECOVERY_SLICE = 4;   // ms of work a recovery copy does in one turn
  const THEME_KEY = 'tavlen.theme';
  const RIBBON_KEY = 'tavlen.ribbonPosition';
  const RIBBON_COLLAPSED_KEY = 'tavlen.ribbonCollapsed';
  const REVIEWER_KEY = 'tavlen.reviewer-name';
  const UNKNOWN_AUTHOR = 'Unknown';
  const CITATIONS_PART = 'data/citations.json';
  const LAYOUT_PAUSE = 90;
  // The block that begins a page, after its page-start spacer: the next sibling, or the first
  // block of the next wrapper when the spacer ends one.
  // A page that a page or section break begins keeps that block's space before, as Word keeps it.
  const PAGE_FIRST = '.page-gap[data-page-start]:not([data-gap-hard]) + *, [data-tavlen-group]:has(> .page-gap[data-page-start]:not([data-gap-hard]):last-child) + [data-tavlen-group] > :first-child, ' +
    '[data-tavlen-group]:has(> [data-tavlen-group]:last-child > .page-gap[data-page-start]:not([data-gap-hard]):last-child) + [data-tavlen-group] > [data-tavlen-group]:first-child > :first-child';
  // A pass over an edit: the pages up to the one in view within this (if the edit is near it),
  // then slices of this much while nothing else waits.
  const FIRST_SLICE_MS = 30;
  // Page boxes built again in one turn after a pass in slices.
  const PAINT_BATCH = 8;
  // A slice is not begun within this of the engine's next frame (or half a frame, on a fast
  // display); without frames (a hidden window) one waits for a frame no longer than this.
  const FRAME_GUARD_MS = 6;
  const FRAME_WAIT_MS = 50;
  // Wrappers more than this many screens from the view go to rest; within this many they wake.
  const REST_SCREENS = 3;
  const WAKE_SCREENS = 1.5;
  const REST_PAUSE = 250;
  const REFIT_PAUSE = 500;     // ms without keys before a table cut over pages is fitted to what it holds
  // Each batch costs a layout of the wrappers it sets at rest: one keeps a turn near 3 ms.
  const REST_BATCH = 1;
  // A first read of the view longer than this found the layout dirty (the engine's own work).
  const REST_DIRTY_MS = 1;
  const WORD_COUNT_PAUSE = 150;
  const WORD_COUNT_SLICE = 3; // ms the status bar's count takes in one turn
  const SLOW_LAYOUT_MS = 150;
  // The most a conversion waits for the document's faces. They are read from memory, so the wait
  // is long only on a machine that is itself slow; cut short there, the same file printed with
  // other faces and pages from run to run.
  const FACES_WAIT_MS = 60000;
  const SLOW_LAYOUT_PAUSE = 600;
  const HEADER_CLEARANCE_PX = 6;
  const ZOOM_MIN = 0.25;
  const ZOOM_MAX = 2.5;
  // What the status bar's bare "2266.0 ms" is, for whoever points at it.
  const LAYOUT_TIME_TIP = 'How long the last layout of the pages took';

  const DOCUMENT_POLICY = [
    "default-src 'none'",
    'img-src data: blob:',
    "style-src 'unsafe-inline'",
    'font-src data:',
    "form-action 'none'",
    "base-uri 'none'",
  ].join('; ');

  const BUNDLED_FAMILY = 'Noto Sans';
  const BUNDLED_FACES = [
    { file: 'NotoSans-Regular.ttf', weight: 400, style: 'normal' },
    { file: 'NotoSans-Bold.ttf', weight: 700, style: 'normal' },
    { file: 'NotoSans-Italic.ttf', weight: 400, style: 'italic' },
    { file: 'NotoSans-BoldItalic.ttf', weight: 700, style: 'italic' },
  ];

  // ---- state ----------------------------------------------------------------------------------------

  // The one open document and this window, declared whole; the regions below read and write it.

  const state = {
    // the document and its file
    path: '',                  // the open file's id; '' for a document never saved
    docName: '',               // the file's name as the person sees it
    fmt: null,                 // the format tracker of the open document, when formats are loaded
    manifest: null,            // the document's settings: page, title, language, furniture, sections
    parsed: null,              // the document's markup split into its regions
    furniture: {},             // the whole document's headers and footers, by role
    sectionFurniture: null,    // each section's own headers and footers, by section id and role
    comments: null,            // the comments carried with the document
    changes: null,             // the tracked changes carried with the document
    carried: null,             // parts of an opened file kept as they were, to write back
    carriedAssets: null,       // the pictures and files those kept parts use, by path
    importNotes: null,         // what the reader noted while reading a Word file
    openedWithRemovals: '',    // the sentence on what was cleaned out when the file was opened
    lossAcknowledged: null,    // the losses the person already agreed to, for this document
    loaded: 0,                 // how many documents this window has put on screen
    autoTitle: null,           // the title taken from the first heading, while it follows it
    // the frame
    doc: null,                 // the document frame's document
    flow: null,                // the editable body in the frame
    ready: false,              // a document is on screen and may be edited
    unlocked: false,           // a protected document was opened for editing
    fontsMoved: false,         // fonts arrived before the document was ready: lay out again
    facesLoading: null,        // the faces the mounted document is loading, settled once all are in or failed
    afterFirstLayout: null,    // what to do once the first layout of a document is done
    viewReady: false,          // the paged view has its hooks
    // layout and painting
    geom: null,                // the page geometry of the document's first section
    pageGeoms: null,           // each page's geometry when sections differ
    sectionLayout: null,       // the section layout of the last pass, when sections differ
    pages: 1,                  // the number of pages
    pageInfo: null,            // each page's number, section and furniture roles
    pageSections: null,        // each page's section id
    pageStarts: null,          // the block each page starts with
    pageFirsts: null,          // what begins each page, and of what kind (see Paginate.pageHolding)
    pageKinds: null,
    layoutGap: null,           // the gap between pages of the last layout
    headingByPage: [],         // the heading each page falls under, for the outline
    headTops: null,            // each page's header top, moved to fit its header
    footBottoms: null,         // each page's footer bottom, moved to fit its footer
    shortfalls: null,          // headers and footers that did not fit on their page
    pageShortfalls: null,      // the same, page by page
    layerPages: null,          // each page box's markup as last built, to build again only what changed
    layerOf: null,             // the page layer those boxes stand in
    reserveKey: null,          // the furniture reserve of the last layout, to see a change
    documentHeight: 0,         // the height of all pages with their gaps
    tableCss: null,            // the table styles' rules in the frame
    lineDetach: null,          // removes the line numbers' watch, when it is on
    layoutTimer: null,         // the pending layout pass
    layout: null,              // the order of a layout, its passes in slices and its figures (TavlenLayout)
    lastKeyAt: 0,              // when the last key went down in the frame
    // zoom
    zoom: 1,                   // the chosen zoom
    fitWidth: false,           // zoom follows the window's width
    fitPage: false,            // zoom shows one whole page
    paneFit: false,            // zoom shrinks to leave room for the side pane
    spreadFit: null,           // the zoom Two pages came down from, and the one it set, to go back to
    // citations
    cite: null,                // the document's citations kept current (CiteEditor)
    citeSidebar: null,         // the citation pane (CiteSidebar)
    citeOpened: false,         // the open document's citations are to be recorded as rendered, not rendered
    effectiveZoom: 1,          // the zoom in effect after fitting
    // editing
    history: null,             // the undo history of the open document
    dirty: false,              // changed since the last save
    revision: 0,               // counts changes, to see one made while saving
    pastePlain: false,         // the next paste keeps only the text
    internalDrag: false,       // a drag started inside the document
    allowRawInput: false,      // let the engine insert a drop or paste as it is
    formLocked: false,         // only form fields may be edited
    tracking: false,           // changes are being tracked
    // review: the comment and change being looked at, the reviewer's name, the capture
    activeComment: null,       // the id of the comment being looked at
    activeChange: null,        // the id of the change being looked at
    commentAuthor: '',         // the signed-in name once found, for the window's life
    accountCheck: null,        // the account check in flight
    accountAnswered: false,    // the account check has answered once
    accountFailed: false,      // the account could not be read
    askingName: null,          // the open question for the reviewer's name
    namingChanges: null,       // the pending naming of the changes made as "Unknown"
    unknownSince: null,        // when changes began to be marked "Unknown"
    notNow: false,             // "Not now" was chosen in this window
    untrackedToldAt: 0,        // when the last "not tracked yet" toast was shown
    typingPoint: null,         // the caret's point before a tracked input
    composing: false,          // a composition runs while tracking
    myChanges: new Set(),      // the change ids this window made, the only ones a name renames
    // services and wiring
    autosaveTimer: null,       // the pending recovery copy
    recovered: false,          // the shown document came from a recovery copy
    watcher: null,             // watches the open file for changes by others
    reveal: null,              // the File page's "show in folder" entry
    ribbonCollapse: null,      // the collapsed ribbon's state, when that module is loaded
    ribbonTimer: 0,            // the pending ribbon update
    tabBeforeFile: null,       // the tab shown before the File page
    converting: false,         // a command-line conversion job runs: nobody is there to answer a question
    convertTo: '',             // what that job writes ("pdf", "docx", "qtvn")
    newFormat: 'qtvn',         // the format a new document gets
    formatPicker: null,        // the File page's format picker
    accountNameSwitch: null,   // the Login section's "Put my name in documents I save" switch, when it mounted
    accountAskedSite: false,
    phoneLost: [],             // inside a phone host: what saving this document would lose (it opens for reading)   // the Login section asked the site once, to learn where the sign-in is kept
    spellChecker: null,        // the spelling checker on the frame, when loaded
    spellMissing: false,       // the language's dictionary is not installed
    lastMissingTold: null,     // the language whose missing dictionary was last told
    // the frame's fonts
    bundledCss: '',            // the bundled faces as font rules, once read
    bundledFiles: new Map(),   // the served file of each bundled face's data URL
    wordCss: '',               // stand-in faces for the Word fonts this document names
    embeddedCss: '',           // the faces a Word file carries, drawn in the frame
    embeddedPrintCss: '',      // those of them a PDF may contain
    embeddedFontsListed: [],   // carried faces drawn on screen but kept out of a PDF, with reasons
    embeddedFontsRefused: [],  // carried faces not drawn, with reasons
    bundledPromise: null,      // the reading of the bundled faces, under way or done
    bundledList: [],           // the bundled faces read, with their weights and styles
    // painting's own
    changeWatch: null,         // watches the flow for the blocks that change
    layoutChanges: { blocks: new Set(), structural: true }, // what changed since the last layout
    tableRules: null,          // the table styles' rules last written into the frame
    // zoom's own
    wheelZoom: null,           // ctrl+wheel zoom on the frame, once attached
    wheelDoc: null,            // the frame document the wheel zoom listens on
    // editing's own
    findAt: 0,                 // where the next search starts in the flow's text
    // the ribbon's own
    installedFonts: null,      // the installed font families, lower case, once listed
    // opening's own
    discarding: null,          // the file whose recovery copy goes once the next one opens
    // recovery's own
    recoveryNames: new Map(),  // the names the pictures of the last copy were sent under
    recoverySent: new Set(),   // the pictures the host already holds for the copy
    copyDocument: null,        // a scratch document to copy the flow into
    // saving's own
    writing: Promise.resolve(), // the save under way; the next one waits for it
    // insert's own
    sectionEditing: null,      // the section whose dialog is open
    noteEditing: null,         // the note whose editor is open
    notePending: null,         // a note inserted whose editor was not yet answered
    linkKind: 'link',          // what the link dialog inserts: a link or a button
    linkEditing: null,         // the link the link dialog changes
    equationEditing: null,     // the equation the equation dialog changes; null for a new one
    // set-up's own
    furnitureOwner: null,      // the section whose headers and footers the dialog edits
  };

  // ---- pure helpers (tested under node) -------------------------------------------------------------

  // The name of a file for a person to read, never an id.
  function labelFor(id, names, current) {
    if (!id) return 'the document';
    if (names.has(id)) return names.get(id);
    if (current.path === id && current.docName) return current.docName;
    const seg = String(id).split(/[\\/]/).pop();
    if (/^[0-9a-fA-F]{16,}$/.test(seg) || /^f[0-9a-f]{32}$/.test(seg)) return current.docName || 'the document';
    return seg;
  }

  function headingText(text) {
    return String(text || '').replace(/\s+/g, ' ').trim().slice(0, 120);
  }

  // Which title the document now has: a typed one wins; an automatic one follows the heading.
  function titleRule(typed, manifestTitle, autoTitle, heading) {
    const mt = manifestTitle || '';
    const typedTitle = typed.trim();
    if (typedTitle && typedTitle !== mt) return { title: typedTitle, manifestTitle: mt, autoTitle, box: typed, typed: true };
    const automatic = mt === '' || mt === 'Untitled document' || (autoTitle !== null && autoTitle !== undefined && mt === autoTitle);
    if (automatic && heading && heading !== 'Untitled document' && heading !== mt) {
      return { title: heading, manifestTitle: heading, autoTitle: heading, box: heading, typed: false };
    }
    return { title: mt, manifestTitle: mt, autoTitle, box: null, typed: false };
  }

  function windowTitle(dirty, title) {
    return (dirty ? '\u2022 ' : '') + (title || 'Tavlen') + ' \u2014 Tavlen';
  }

  function savedText(dirty, path) {
    if (dirty) return { text: 'Unsaved', cls: 'unsaved' };
    if (!path) return { text: 'Not saved yet', cls: 'unsaved' };
    return { text: 'Saved', cls: 'saved' };
  }

  function sidePaneBounds(width) {
    return {
      max: Math.max(300, Math.round(Math.min(600, width * 0.4))),
      initial: Math.round(Math.min(470, Math.max(320, width * 0.32))),
    };
  }

  function repairNotice(repaired, dropped) {
    const parts = [];
    if (repaired > 0) parts.push(repaired + (repaired === 1 ? ' block shared its' : ' blocks shared their') + ' identifier with another');
    if (dropped > 0) parts.push(dropped + ' stale merge reference' + (dropped === 1 ? ' was' : 's were') + ' dropped');
    return parts.length ? 'Repaired this document: ' + parts.join(', ') + '. Save to keep the repair.' : '';
  }

  function sentenceOf(note) {
    const t = String(note).trim();
    if (!t) return '';
    return t[0].toUpperCase() + t.slice(1) + (t.endsWith('.') ? '' : '.');
  }

  const PNG_DATA = /^[A-Za-z0-9+/]+={0,2}$/;

  // What a Word save says about the flow's charts, given every chart (class "s-chart") in order and
  // the chart module. A kept Word chart goes back as it came and is not counted; the key changes
  // whenever what the Word file gets changes, so an answered notice comes back only then.
  function chartNotice(all, C) {
    const made = [];
    const pictured = [];
    const bare = [];
    const cut = [];
    const changed = [];
    all.forEach((el, i) => {
      if (el.hasAttribute('data-tavlen-chart')) return;
      let spec = null;
      try { spec = JSON.parse(el.getAttribute('data-chart') || 'null'); } catch (e) { spec = null; } // unreadable: no table
      const title = C ? C.normalise(spec).title.trim() : '';
      const chart = { position: i + 1, title, changed: el.getAttribute('data-tavlen-chart-changed') };
      const png = el.getAttribute('data-png') || '';
      if (png && PNG_DATA.test(png) && C && spec && C.wordChart(spec)) {
        chart.made = true;
        made.push(chart);
        if (C.wordCuts(spec)) cut.push(chart);
      } else if (png && PNG_DATA.test(png)) pictured.push(chart);
      else bare.push(chart);
      if (chart.changed !== null) changed.push(chart);
    });
    const count = made.length + pictured.length + bare.length;
    const key = 'charts:' + made.length + ':' + pictured.length + ':' + count + ':' + cut.map((c) => c.position).join(',') + ':'
      + changed.map((c) => c.changed + (c.made ? 'm' : 'p')).join(',');
    const name = (c, most) => {
      if (!c.title) return 'Chart ' + c.position;
      const chars = Array.from(c.title);
      const t = most && chars.length > most ? chars.slice(0, most).join('') + '\u2026' : c.title;
      return 'The chart \u201c' + t + '\u201d';
    };
    const sentences = [];
    for (const c of changed) {
      sentences.push(name(c) + (c.made
        ? ' came from Word and was changed here, so the Word file gets a new chart made from its table where Word\'s chart was, without Word\'s formatting and workbook.'
        : ' came from Word and was changed here, so the Word file gets a picture of it where Word\'s chart was.'));
    }
    for (const c of cut) sentences.push(name(c, 60) + ' has a title, series name or category longer than 255 characters, which the Word file gets cut to 255.');
    if (made.length) {
      sentences.push(made.length + (made.length === 1
        ? ' chart goes to Word as a chart made from its table, without a workbook: Word shows it and can change its look, but cannot edit the numbers.'
        : ' charts go to Word as charts made from their tables, without a workbook: Word shows them and can change their look, but cannot edit the numbers.'));
    }
    if (pictured.length) {
      sentences.push(pictured.length + (pictured.length === 1
        ? ' chart will be a picture in the Word file: the table and the chart type stay in Tavlen, and Word cannot edit them.'
        : ' charts will be pictures in the Word file: the table and the chart type stay in Tavlen, and Word cannot edit them.'));
    }
    if (bare.length) {
      sentences.push(bare.length + (bare.length === 1
        ? ' chart has no picture to give Word and will be a line with its name.'
        : ' charts have no picture to give Word and will be a line with their names.'));
    }
    return { key, sentences: count ? sentences : [] };
  }

  // The other content a Word save names, with the pictures whose outline their wrap does not give.
  function withStrayShapes(other, strays) {
    if (!strays) return other;
    const out = other.filter((o) => o.item !== 'style shape-outside');
    const had = other.find((o) => o.item === 'style shape-outside');
    out.push({ item: 'style shape-outside', count: strays + (had ? had.count : 0) });
    return out.sort((a, b) => (b.count - a.count) || (a.item < b.item ? -1 : a.item > b.item ? 1 : 0));
  }

  // The toast after a Word file opened, naming the comments and tracked changes it brought.
  function openedWordToast(label, comments, changes) {
    const parts = [];
    if (comments > 0) parts.push(comments + (comments === 1 ? ' comment' : ' comments'));
    if (changes > 0) parts.push(changes + (changes === 1 ? ' tracked change' : ' tracked changes'));
    return 'Opened ' + label + (parts.length ? ', with ' + parts.join(' and ') : '');
  }

  function copyTypeOf(name) {
    const m = /\.(pdf|md|html)$/i.exec(String(name || ''));
    return m ? m[1].toLowerCase() : null;
  }

  // Replace opens on what is replaced, unless there is nothing to find yet: then the search
  // word is typed first, into Find.
  function replaceField(findText) { return findText ? 'find-with' : 'find-what'; }

  // ---- pages: numbers, positions and furniture (pure) -----------------------------------------------

  // Number formats are WordNumbers', loaded before this page (and by require under node).
  const wordNumbers = () => root.WordNumbers || (typeof require === 'function' ? require('./word-numbers.js') : null);

  // Lower-case Roman numerals, with no upper limit; 0, below and what is no number are written as 1.
  function roman(n) {
    return wordNumbers().roman(Math.max(1, Math.floor(Number(n) || 0)));
  }

  function formatPageNumber(n, format) {
    if (format === 'lowerRoman') return roman(n);
    if (format === 'upperRoman') return roman(n).toUpperCase();
    return String(n);
  }

  // Page information from the page each section starts on: `starts` lists {id, page} after the
  // document's own start on page 1, in flow order; `settings(id)` is a section's entry.
  function pageNumbering(total, starts, furniture, settings) {
    total = Math.max(1, total | 0);
    const f = furniture || {};
    const all = [{ id: null, page: 1 }].concat((starts || []).map((s) => ({ id: s.id, page: Math.min(Math.max(1, s.page), total + 1) })));
    let number = (typeof f.numberFrom === 'number' && f.numberFrom ? f.numberFrom : 1) - 1;
    const info = [];
    for (let p = 1; p <= total; p++) {
      let current = all[0];
      for (const s of all) if (s.page <= p) current = s;
      const first = current.page === p;
      const own = current.id === null ? {} : (settings(current.id) || {});
      const restart = own.numbering && typeof own.numbering.restart === 'number' ? own.numbering.restart : null;
      if (first && current.id !== null && restart !== null) number = restart; else number += 1;
      const format = (own.numbering && own.numbering.format) || f.numberFormat || 'decimal';
      info.push({ index: p - 1, section: current.id, first, number, label: formatPageNumber(number, format) });
    }
    return info;
  }

  // The role whose part draws `kind` on a page, or null for none.
  function furnitureRoleOf(kind, page, furniture, sectionSettings, parts) {
    const f = furniture || {};
    const has = (role) => Object.prototype.hasOwnProperty.call(parts || {}, role);
    if (page.section !== null && page.section !== undefined) {
      const own = sectionSettings || {};
      const sf = own.furniture || {};
      if (sf.hidden === true) return null;
      if (sf.differentFirstPage === true && page.first && has(kind + 'First')) return kind + 'First';
    } else if (f.differentFirstPage === true && page.index === 0 && has(kind + 'First')) {
      return kind + 'First';
    }
    if (f.differentOddEven === true && page.number % 2 === 0 && has(kind + 'Even')) return kind + 'Even';
    return kind;
  }

  // How far from the paper's edge a header or footer `h` px tall needs the text to keep away.
  // `dist`, Word's distance of the header or footer from the edge: there Word sets it, and the
  // text keeps below (above) it when it reaches past the margin, with nothing between them.
  function furnitureNeed(g, kind, h, dist) {
    if (!(h > 0)) return 0;
    if (typeof dist === 'number' && dist >= 0) return dist + h;
    const m = kind === 'header' ? g.marginTop : g.marginBottom;
    const preferred = Math.max(8, m / 2.4);
    const edge = Math.max(2, Math.min(preferred, m - HEADER_CLEARANCE_PX - h));
    return edge + h + HEADER_CLEARANCE_PX;
  }

  // Where a drawn header (from the top) or footer (from the bottom) goes, and whether the text
  // area left it too little room.
  function fitFurniture(g, kind, h, dist) {
    const m = kind === 'header' ? g.marginTop : g.marginBottom;
    const edgeNow = kind === 'header' ? g.top : g.bottom;
    if (typeof dist === 'number' && dist >= 0) {
      return { offset: Math.round(dist * 100) / 100, shortfall: h > 0 && dist + h > edgeNow + 0.5 ? dist + h : null };
    }
    const preferred = Math.max(8, m / 2.4);
    const at = Math.max(2, Math.min(preferred, m - HEADER_CLEARANCE_PX - h));
    return {
      offset: at < preferred ? Math.round(at) : null,
      shortfall: h > 0 && at + h + HEADER_CLEARANCE_PX > edgeNow + 0.5 ? at + h + HEADER_CLEARANCE_PX : null,
    };
  }

  // Page tops: equal pages stack by one pitch; pages of their own sizes by their own heights.
  function pageTops(count, gap, heights) {
    const tops = [];
    let y = 0;
    for (let i = 0; i < count; i++) { tops.push(y); y += heights[Math.min(i, heights.length - 1)] + gap; }
    return tops;
  }

  function pageIndexAtY(y, gap, height, heights) {
    if (!heights) return Math.max(0, Math.floor(y / (height + gap)));
    let top = 0;
    for (let i = 0; i < heights.length; i++) {
      top += heights[i];
      if (top + gap > y) return i;
      top += gap;
    }
    return Math.max(0, heights.length - 1);
  }

  // The body rows a continuation piece of a styled table continues from, modulo two bands, so a
  // style's banded rows run on across the cut. `before` holds the piece's preceding siblings,
  // nearest first, each { generated, style (null for anything but a table), cont, rows }.
  function rowOffset(style, before, band) {
    let rows = 0;
    for (const el of before) {
      if (el.generated) continue;
      if (el.style !== style) break;
      rows += el.rows;
      if (!el.cont) break;
    }
    return rows % (2 * (band > 0 ? band : 1));
  }

  // A value of the document's theme ("body-font", "body-size", "body-leading"): the text after
  // "--name:" up to the next semicolon, trimmed; undefined when the theme does not set it.
  function themeValueOf(theme, name) {
    const text = String(theme || '');
    const key = '--' + name + ':';
    const at = text.indexOf(key);
    if (at < 0) return undefined;
    const end = text.indexOf(';', at + key.length);
    if (end < 0) return undefined;
    const v = text.slice(at + key.length, end).trim();
    return v || undefined;
  }

  function pageName(id) { return 'tavlen-' + String(id).replace(/[^A-Za-z0-9_-]/g, '_'); }

  // "1 word", "2,048 words": a count with the noun it counts, one or many.
  function countText(n, one, many) {
    let text;
    try { text = new Intl.NumberFormat('en-GB').format(n); } catch (e) { /* no number formats in this engine: plain digits */ text = String(n); }
    return text + ' ' + (n === 1 ? one : many);
  }

  function wordsText(n) { return countText(n, 'word', 'words'); }

  // The furniture reserve from measured needs: `needs` lists {target, variant, edge, value}.
  // Every occurrence of `what` in `text`, overlapping ones included, as offsets into `text`.
  // Without Match case letters compare folded one by one, so an offset always names the same
  // character in the text: lower-casing the whole text would lengthen it at a dotted capital I
  // and every later match would land beside its words.
  function findMatches(text, what, matchCase) {
    const out = [];
    if (!what) return out;
    const re = new RegExp(what.replace(/[\\^$.*+?()[\]{}|/]/g, '\\$&'), matchCase ? 'gu' : 'giu');
    for (let m = re.exec(text); m; m = re.exec(text)) {
      out.push(m.index);
      re.lastIndex = m.index + 1;
    }
    return out;
  }

  function reserveOf(needs, extra) {
    const out = {};
    const entry = (t) => (out[t] = out[t] || { rest: { top: 0, bottom: 0 }, first: null });
    const filled = {};
    for (const n of needs) {
      const e = entry(n.target);
      if (n.variant === 'first') {
        if (!e.first) e.first = { top: 0, bottom: 0 };
        e.first[n.edge] = Math.max(e.first[n.edge], n.value);
        filled[n.target + '|' + n.edge] = true;
      } else e.rest[n.edge] = Math.max(e.rest[n.edge], n.value);
    }
    for (const t of Object.keys(out)) {
      const e = out[t];
      if (e.first) for (const edge of ['top', 'bottom']) if (!filled[t + '|' + edge]) e.first[edge] = e.rest[edge];
    }
    for (const x of extra || []) {
      const e = entry(x.target);
      if (x.variant === 'first') {
        if (!e.first) e.first = { top: e.rest.top, bottom: e.rest.bottom };
        for (const edge of ['top', 'bottom']) if (typeof x[edge] === 'number') e.first[edge] = Math.max(e.first[edge], x[edge]);
      } else for (const edge of ['top', 'bottom']) if (typeof x[edge] === 'number') e.rest[edge] = Math.max(e.rest[edge], x[edge]);
    }
    return Object.keys(out).length ? out : null;
  }

  // The part as text with the document policy first in its real head. Parsed, never edited as
  // text: the first "<head" of the text can stand in a comment, a title or an attribute.
  function withoutSelfNavigation(doc) {
    for (const meta of Array.from(doc.querySelectorAll('meta[http-equiv]'))) {
      if (meta.getAttribute('http-equiv').trim().toLowerCase() === 'refresh') meta.remove();
    }
    for (const link of Array.from(doc.querySelectorAll('link[rel]'))) {
      const tokens = link.getAttribute('rel').toLowerCase().split(/\s+/);
      if (tokens.some((t) => t === 'preconnect' || t === 'dns-prefetch' || t === 'prefetch' || t === 'prerender')) link.remove();
    }
  }

  function underPolicy(html, chrome) {
    const doc = new root.DOMParser().parseFromString(String(html), 'text/html');
    withoutSelfNavigation(doc);
    const meta = doc.createElement('meta');
    meta.setAttribute('http-equiv', 'Content-Security-Policy');
    meta.setAttribute('content', DOCUMENT_POLICY);
    doc.head.insertBefore(meta, doc.head.firstChild);
    if (chrome) {
      // The first rules of the chrome sheet, there from the first layout; the frame's mount fills it.
      const style = doc.createElement('style');
      style.id = 'tavlen-chrome';
      style.setAttribute('data-tavlen-generated', 'chrome');
      style.textContent = chrome;
      doc.head.appendChild(style);
    }
    return (doc.compatMode === 'CSS1Compat' ? '<!DOCTYPE html>' : '') + doc.documentElement.outerHTML;
  }

  // The pictures of recovery copies. Each picture element of the flow is named once (by the
  // digest of its data, the name a save would give it) and remembered for as long as the
  // element lives and keeps its source, so a copy never reads a named picture's data again:
  // with tens of megabytes of pictures, reading and copying them at every pause stalled the
  // window for seconds.
  function recoveryPictures(assetName) {
    let flow = null;
    let observer = null;
    let entries = new WeakMap(); // picture element -> { src, name }; both empty when not a data URL

    function forget(records) { for (const r of records) entries.delete(r.target); }

    // Applies the pending source changes, or forgets everything for another flow.
    function update(f) {
      if (f === flow) { if (observer) forget(observer.takeRecords()); return; }
      if (observer) observer.disconnect();
      flow = f;
      entries = new WeakMap();
      const view = f.ownerDocument && f.ownerDocument.defaultView;
      const Observer = (view && view.MutationObserver) || root.MutationObserver;
      observer = new Observer(forget);
      observer.observe(f, { subtree: true, attributes: true, attributeFilter: ['src'] });
    }

    // Names every picture of the flow that has no name yet; `known` maps data URLs to the
    // names of the last copy. Answers this pass's data URLs by name.
    async function name(f, known) {
      update(f);
      const byUrl = new Map();
      for (const img of Array.from(f.getElementsByTagName('img'))) {
        let entry = entries.get(img);
        if (!entry) {
          const src = img.getAttribute('src') || '';
          if (/^\s*data:/i.test(src)) {
            const n = byUrl.get(src) || (known && known.get(src)) || await assetName(src);
            entry = { src, name: n };
          } else {
            entry = { src: '', name: '' };
          }
          entries.set(img, entry);
        }
        if (entry.name) byUrl.set(entry.src, entry.name);
      }
      // A source that changed while names were worked out loses its name here.
      update(f);
      return byUrl;
    }

    // One child of the flow copied into `into`: a named picture gets "../" and its name as its
    // source, its data never read. The engine copies the whole subtree at once, several times
    // faster than a copy node by node; the copy's pictures stand in the same order as the
    // original's. Answers the copy and the [name, data URL] pairs it uses.
    function copyNode(n, into) {
      const out = into.importNode(n, true);
      const uses = [];
      if (n.nodeType !== 1) return { node: out, uses };
      const from = n.nodeName === 'IMG' ? [n] : n.getElementsByTagName('img');
      const to = n.nodeName === 'IMG' ? [out] : out.getElementsByTagName('img');
      for (let i = 0; i < from.length; i++) {
        const entry = entries.get(from[i]);
        if (!entry || !entry.name) continue;
        to[i].setAttribute('src', '../' + entry.name);
        uses.push([entry.name, entry.src]);
      }
      return { node: out, uses };
    }

    // A copy of the flow in `into` (a document with no window, where nothing loads), made one
    // child at a time over as many turns as it takes. Each call of the answer's `next` copies on
    // until `enough()` says so and answers the copy and the names it uses with their data URLs
    // once it is whole, null before. A child that changed since it was copied is copied again,
    // so the copy is the flow as it stands in the turn that finishes it. After `turns` calls,
    // whatever is left is copied in one go, so a flow that keeps changing still gets its copy.
    function copier(f, into, turns) {
      const limit = turns || 200;
      const view = f.ownerDocument && f.ownerDocument.defaultView;
      const Observer = (view && view.MutationObserver) || root.MutationObserver;
      let children = Array.from(f.childNodes);
      let reordered = false;
      const copies = new Map(); // child of the flow -> its copy
      const mark = (records) => {
        for (const r of records) {
          let n = r.target;
          if (n === f) { reordered = true; continue; }
          while (n && n.parentNode !== f) n = n.parentNode;
          if (n) copies.delete(n);
        }
      };
      const watch = new Observer(mark);
      watch.observe(f, { subtree: true, childList: true, attributes: true, characterData: true });
      let calls = 0;
      const stop = () => watch.disconnect();
      function next(enough) {
        update(f);
        mark(watch.takeRecords());
        if (reordered) {
          reordered = false;
          children = Array.from(f.childNodes);
          const present = new Set(children);
          for (const n of Array.from(copies.keys())) if (!present.has(n)) copies.delete(n);
        }
        const last = ++calls >= limit;
        let spent = false;
        for (const n of children) {
          if (copies.has(n)) continue;
          if (spent) return null;
          copies.set(n, copyNode(n, into));
          spent = !last && enough();
        }
        stop();
        const out = into.importNode(f, false);
        const used = new Map();
        for (const n of children) {
          const c = copies.get(n);
          out.appendChild(c.node);
          for (const [name, src] of c.uses) used.set(name, src);
        }
        return { flow: out, used };
      }
      return { next, stop };
    }

    return { name, copier };
  }

  // How many characters two texts share at their start, and at their end. The texts are compared
  // a block of characters at a time: a document's markup is long and mostly the same.
  function commonStart(a, b) {
    const n = Math.min(a.length, b.length);
    let i = 0;
    while (i + 1024 <= n && a.substr(i, 1024) === b.substr(i, 1024)) i += 1024;
    while (i < n && a.charCodeAt(i) === b.charCodeAt(i)) i++;
    return i;
  }
  function commonEnd(a, b) {
    const n = Math.min(a.length, b.length);
    let i = 0;
    while (i + 1024 <= n && a.substr(a.length - i - 1024, 1024) === b.substr(b.length - i - 1024, 1024)) i += 1024;
    while (i < n && a.charCodeAt(a.length - 1 - i) === b.charCodeAt(b.length - 1 - i)) i++;
    return i;
  }

  // What the layout put in the flow: a spacer or the like, or a later piece of a block cut at a
  // page end (the block is written whole from its first piece).
  function layoutPiece(n) {
    return n.nodeType === 1 && (n.hasAttribute('data-tavlen-generated') || n.getAttribute('data-tavlen-cont') === '1');
  }

  // The markup of `nodes` (the nodes of a copy of the flow, its wrappers read through) as a
  // file holds it, a few hundred nodes at a time moved into `box`, an element of the copy's
  // document. Each call of the answer writes on until `enough()` says so and answers the whole
  // markup once every node is in it, null before. A block cut at page ends is made whole in
  // one go: the pieces, spacers and text after its head go with it.
  // The view's own marks on the text (the comment in focus) are not the document's: a file
  // never carries them.
  const VIEW_CLASSES = ['comment-active'];
  function withoutViewMarks(box) {
    for (const cls of VIEW_CLASSES) {
      for (const el of Array.from(box.getElementsByClassName(cls))) {
        el.classList.remove(cls);
        if (!el.classList.length) el.removeAttribute('class');
      }
    }
    // The widths the layout gave numbers to reach their tab stops.
    const TT = root.TavlenTabs;
    if (TT && TT.unlabel) TT.unlabel(box);
    return box;
  }

  function plainWriter(nodes, box, P, size) {
    const step = size || 300;
    const joined = (n) => n.nodeType !== 1 || layoutPiece(n);
    let i = 0, out = '';
    return (enough) => {
      while (i < nodes.length) {
        let j = Math.min(nodes.length, i + step);
        while (j < nodes.length && joined(nodes[j])) j++;
        box.append(...nodes.slice(i, j));
        if (P) P.normalise(box);
        withoutViewMarks(box);
        out += box.innerHTML;
        box.textContent = '';
        i = j;
        if (enough()) break;
      }
      return i < nodes.length ? null : out;
    };
  }

  // What a transfer carries as markup and text, read while its event lasts: the engine empties a
  // transfer when the event is over, and reading its pictures waits past that. When none of its
  // pictures can be read, the paste goes on with these.
  function transferText(data) {
    const read = (type) => { try { return (data && data.getData(type)) || ''; } catch (e) { /* a type the transfer will not give reads as none */ return ''; } };
    const html = read('text/html');
    const plain = read('text/plain');
    return { getData: (type) => (type === 'text/html' ? html : type === 'text/plain' ? plain : '') };
  }

  // ---- small helpers of the regions below (pure) ---------------------------------------------------

  // A count with its words: "1 picture was", "2 pictures were".
  function countSentence(n, one, many, tail) { return n + (n === 1 ? one : many) + tail; }
  // The first family of a font-family list, without quotes.
  const firstFamily = (list) => String(list || '').split(',')[0].trim().replace(/^["']|["']$/g, '');
  // Millimetres as the set-up fields show them: one decimal at most.
  const mmText = (v) => String(Math.round(v * 10) / 10);
  // The words of an error, for a toast.
  const message = (e) => (e && e.message ? e.message : String(e));

  // Only web, mail and in-document addresses are kept in a document.
  const ALLOWED_LINK = /^(https?:|mailto:|#.)/i;
  function linkAllowed(href) {
    return ALLOWED_LINK.test(String(href || '').replace(/[\t\n\r]/g, '').trim());
  }

  // The text node and offset at a place in the joined text of `nodes`.
  function pointAt(nodes, offset, forward) {
    for (let i = 0; i < nodes.length; i++) {
      const e = nodes[i];
      const end = e.start + e.node.data.length;
      if (offset < end || (!forward && offset === end)) return { node: e.node, offset: offset - e.start, index: i };
    }
    const last = nodes[nodes.length - 1];
    return last ? { node: last.node, offset: last.node.data.length, index: nodes.length - 1 } : null;
  }

  // Turns of their own as soon as the window is free: a timer set from a timer's own turn, five
  // deep, waits 4 ms or more, which would leave the layout in slices idle more than it works. The
  // engine runs every timer that is due in one go, and every message waiting on a port, so the
  // turns wait in a queue and only one message is on its way at a time: each turn is a task of
  // its own, and whatever else waits runs between two of them. `at(fn)` answers an id that
  // `drop(id)` takes back before the turn has come; `after(ms, fn)` waits `ms` first and answers
  // what `cancel` takes back, the wait or the turn.
  function turnQueue(Channel) {
    let port = null, n = 0, posted = false, ended = 0;
    // The measures' record of each turn: [begin, end, what ran].
    let log = null;
    const waiting = new Map();
    const post = () => { if (!posted && waiting.size) { posted = true; port.postMessage(0); } };
    return {
      at(fn) {
        if (!port) {
          const ch = new Channel();
          ch.port1.onmessage = () => {
            posted = false;
            const first = waiting.entries().next();
            if (first.done) return;
            const [id, f] = first.value;
            waiting.delete(id);
            // The next turn is asked for first: one that throws leaves the rest to come.
            post();
            const begun = log ? performance.now() : 0;
            try { f(); } finally { ended = performance.now(); if (log) log.push([begun, ended, f.name || '']); }
          };
          port = ch.port2;
        }
        const id = ++n;
        waiting.set(id, fn);
        post();
        return id;
      },
      drop(id) { waiting.delete(id); },
      // When the last turn ended: the measures tell the editor's own work from the engine's.
      lastEnded: () => ended,
      // From now on each turn is written into `list` (null: no more).
      record(list) { log = list; return list; },
      after(ms, fn) {
        const h = { timer: 0, turn: 0 };
        h.timer = setTimeout(() => { h.timer = 0; h.turn = this.at(fn); }, ms);
        return h;
      },
      cancel(h) {
        if (!h) return;
        if (h.timer) clearTimeout(h.timer);
        waiting.delete(h.turn);
      },
    };
  }

  // When the engine's next frame is due, learnt from its animation-frame callbacks. A turn asked
  // for just before a frame waits for the frame: its own work (laying out and painting what the
  // turns changed) would follow the turn straight away, and a key pressed meanwhile would wait
  // for both. `timer(fn, ms)` answers something with `cancel()`.
  function frameClock(raf, clock, timer, guard, most) {
    let last = 0, interval = 1000 / 60, asked = false, waiting = [], fallback = null;
    const release = () => {
      const w = waiting;
      waiting = [];
      if (fallback) { fallback.cancel(); fallback = null; }
      for (const f of w) f();
    };
    const ask = () => {
      if (asked || !raf) return;
      asked = true;
      raf(() => {
        asked = false;
        const t = clock();
        // Frames far apart were not asked for in between: they say nothing of the display's rate.
        if (last && t - last > 4 && t - last < 40) interval += (t - last - interval) / 4;
        last = t;
        release();
      });
    };
    return {
      when(fn) {
        ask();
        const due = last + interval - clock();
        if (!last || due >= Math.min(guard, interval / 2) || due < -interval) { fn(); return; }
        waiting.push(fn);
        if (!fallback) fallback = timer(release, most);
      },
      interval: () => interval,
    };
  }

  if (typeof module === 'object' && module.exports && typeof root.document === 'undefined') {
    module.exports = { transferText, frameClock, commonStart, commonEnd, underPolicy, labelFor, headingText, titleRule, windowTitle, savedText, sidePaneBounds, repairNotice, sentenceOf, openedWordToast, chartNotice, withStrayShapes, copyTypeOf, recoveryPictures, plainWriter, DOCUMENT_POLICY,
      turnQueue, roman, formatPageNumber, pageNumbering, furnitureRoleOf, furnitureNeed, fitFurniture, pageTops, pageIndexAtY, pageName, wordsText, reserveOf, rowOffset, themeValueOf, findMatches };
    return;
  }

  // ---- the page and the other modules ---------------------------------------------------------------

  const document = root.document;
  const $ = (id) => document.getElementById(id);
  // The status bar and zoom label are written after every layout: a text that stays the same is
  // not written again, since each write has the engine lay out and paint the bar anew.
  // The same for a property of a control (its title, value, state).
  const putProp = (el, key, value) => { if (el && el[key] !== value) el[key] = value; };
  const putText = (el, text) => putProp(el, 'textContent', text);

  // The other modules this page wires together, in one record. Each is read when it is asked for,
  // so a module installed or replaced later is seen (a host or a test may put one in after start),
  // and one never loaded keeps its "not loaded" path (undefined).
  const MODULES = [
    'Account', 'BlockIds', 'ClipboardImages', 'Commands', 'ContextMenu', 'DocIO', 'DocModel', 'DocSanitise', 'DocxParts',
    'DocxPayload', 'Equations', 'FontEmbed', 'FontProducer', 'History', 'Icons', 'LayoutStamp', 'Live', 'MarginSelect',
    'Outline', 'Paginate', 'Panes', 'Paste', 'QueltCloseGuard', 'QueltFileWatch', 'QueltFormats',
    'LossNotice', 'QueltAbout', 'QueltNameInDocuments', 'QueltPhoneClipboard', 'QueltReveal', 'QueltRibbonCollapse', 'QueltTitlebar', 'QueltWheelZoom',
    'CiteEditor', 'CiteSidebar', 'RibbonFit', 'TableStyles', 'TavlenCiteSidebar', 'Comments', 'DocProtect', 'TavlenControls',
    'TavlenCharts', 'TavlenConvert', 'TavlenDialogs', 'TavlenDoc', 'TavlenLines', 'TavlenMarkdown', 'TavlenMenu',
    'TavlenPhoneCommands', 'Spelling', 'SpellingDialog', 'TavlenTableResize', 'TavlenTables',
    'TavlenTabs', 'TavlenAutospace', 'Track', 'TavlenView', 'TavlenWrap', 'WordFonts', 'EmbeddedFonts', 'TavlenLayout',
  ];
  const mods = Object.freeze(MODULES.reduce((record, name) => {
    Object.defineProperty(record, name, { get: () => root[name], enumerable: true });
    return record;
  }, {}));
  // A fault of the page's own code (a module that threw where it should not): seen in the
  // host's log through the one reporting function, and the caller goes on with its fallback.
  const fault = (where, e) => mods.DocIO.reportFault(where, e);

  const nextTurn = turnQueue(root.MessageChannel);
  const frameTurns = frameClock(typeof root.requestAnimationFrame === 'function' ? (f) => root.requestAnimationFrame(f) : null,
    () => performance.now(), (fn, ms) => { const h = setTimeout(fn, ms); return { cancel: () => clearTimeout(h) }; }, FRAME_GUARD_MS, FRAME_WAIT_MS);

  // ==== services: elements, toasts, dialogs, formats, the saved mark and the title, file choosers ====

  const fileNames = new Map();

  // ---- page services: elements, toasts, the opening box, dialogs ------------------------------------

  const invoke = (name, args, options) => mods.DocIO.invoke(name, args || {}, options);
  const storage = {
    get(key) { try { return root.localStorage.getItem(key); } catch (e) { /* storage refused: as if never kept */ return null; } },
    set(key, value) { try { root.localStorage.setItem(key, value); } catch (e) { /* storage refused: kept for this session only */ } },
  };

  function toast(text, kind) {
    const box = $('toast-container');
    if (!box) return;
    const el = document.createElement('div');
    el.className = 'toast' + (kind ? ' ' + kind : '');
    el.textContent = text;
    box.appendChild(el);
    setTimeout(() => el.remove(), 3600);
  }

  const opening = {
    name: '',
    show(name) {
      this.name = name;
      let box = $('opening');
      if (!box) {
        box = document.createElement('div');
        box.id = 'opening';
        box.setAttribute('role', 'status');
        box.setAttribute('aria-live', 'polite');
        box.innerHTML = '<div class="opening-card" id="opening-card"><div class="opening-text" id="opening-text"></div><div class="opening-bar" id="opening-bar"><span></span></div></div>';
        document.body.appendChild(box);
      }
      $('opening-text').textContent = 'Opening ' + name;
    },
    step(text) {
      const t = $('opening-text');
      if (!t) return Promise.resolve();
      t.textContent = text;
      return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    },
    hide() { const box = $('opening'); if (box) box.remove(); },
  };

  // `field`, when given, is where the person types first (the caption's text, not its label list).
  function openModal(id, field) {
    const m = $(id);
    if (!m) return;
    m.classList.remove('hidden');
    // A dialog whose only field is a text area (a note's text) takes the keys there too, not
    // the document behind it; one with nothing to type in (a notice and its OK) takes them on
    // its main button, so Enter answers it rather than breaking a line of the text behind.
    setTimeout(() => {
      const f = (field && $(field)) || m.querySelector('input, select') || m.querySelector('textarea') || m.querySelector('.modal-footer .btn-primary');
      if (f) f.focus();
      // A named field's text is selected in the same turn, so the first key typed replaces it.
      if (f && field && typeof f.select === 'function') f.select();
    }, 30);
  }
  function closeModal(id) { const m = $(id); if (m) m.classList.add('hidden'); }
  function closeAllModals() {
    for (const m of document.querySelectorAll('.modal')) m.classList.add('hidden');
    FilePage.hideBackstage(false);
  }

  function setButtonLabel(id, text) {
    const el = $(id);
    if (!el) return;
    const span = el.querySelector('span:not(.tile-icon)');
    if (span) span.textContent = text; else el.textContent = text;
  }

  // A modal question in the close guard's style; answers true only for the going button.
  function askLarge(title, text, goLabel) {
    // A conversion job asked for this document, in a window that may never be shown: it goes on
    // (the hard limits still refuse what cannot be done).
    if (state.converting) return Promise.resolve(true);
    return new Promise((resolve) => {
      const dialog = document.createElement('dialog');
      dialog.className = 'mq-close-guard';
      const h = document.createElement('h2');
      h.textContent = title;
      const p = document.createElement('p');
      p.textContent = text;
      const row = document.createElement('div');
      row.className = 'mq-close-guard-actions';
      let done = false;
      const focusBack = mods.QueltCloseGuard ? mods.QueltCloseGuard.holdFocus(document) : () => {};
      const finish = (v) => { if (done) return; done = true; try { dialog.close(); } catch (e) { /* already closed */ } dialog.remove(); focusBack(); resolve(v); };
      const go = document.createElement('button');
      go.type = 'button'; go.className = 'mq-close-guard-save'; go.textContent = goLabel;
      go.addEventListener('click', () => finish(true));
      const cancel = document.createElement('button');
      cancel.type = 'button'; cancel.className = 'mq-close-guard-cancel'; cancel.textContent = 'Cancel';
      cancel.addEventListener('click', () => finish(false));
      row.append(go, cancel);
      dialog.append(h, p, row);
      dialog.addEventListener('cancel', (e) => { e.preventDefault(); finish(false); });
      document.body.appendChild(dialog);
      dialog.showModal();
      cancel.focus();
    });
  }

  // ---- labels, formats, the saved mark and the title ------------------------------------------------

  function fileLabel(id) { return labelFor(id, fileNames, state); }
  function formatId() { return state.fmt ? state.fmt.get() : 'qtvn'; }
  function featureAllowed(feature) {
    const F = mods.QueltFormats;
    return !F || F.allow('tavlen', formatId(), feature, (reason) => toast(reason, 'error'));
  }
  function applyFormat() {
    const F = mods.QueltFormats;
    if (F) F.apply(document, 'tavlen', formatId(), { onBlocked: (reason) => toast(reason, 'error') });
  }

  function headingTitle() {
    if (!state.flow) return '';
    const el = state.flow.querySelector('.s-title, .s-h1');
    return el ? headingText(el.textContent) : '';
  }

  function adoptTitle() {
    if (!state.manifest) return '';
    const box = $('meta-title');
    const r = titleRule(box ? box.value : '', state.manifest.title, state.autoTitle, headingTitle());
    if (!r.typed && r.box !== null) {
      state.manifest.title = r.manifestTitle;
      state.autoTitle = r.autoTitle;
      putProp(box, 'value', r.box);
    }
    return r.title || state.manifest.title || '';
  }

  function withTitle(html) {
    const title = adoptTitle();
    if (!title) return html;
    const T = mods.TavlenDoc;
    const at = T.firstElement(html, '<title>', '</title>', true);
    if (!at) return html;
    const text = title.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
    return html.slice(0, at[1]) + text + html.slice(at[2]);
  }

  function markDirty(dirty) {
    state.dirty = !!dirty;
    if (dirty) {
      state.revision = (state.revision || 0) + 1;
      Recovery.scheduleAutosave();
      if (state.fmt) state.fmt.markEdited();
    }
    const s = savedText(state.dirty, state.path);
    // Written after every key: what is already shown is not written again.
    const el = $('status-saved');
    putText(el, s.text);
    putProp(el, 'className', s.cls);
    const title = state.manifest ? (adoptTitle() || state.manifest.title) : '';
    putProp(document, 'title', windowTitle(state.dirty, title));
    showCaption();
  }

  function showCaption() {
    const name = state.docName || (state.manifest && state.manifest.title) || 'Tavlen';
    const T = mods.QueltTitlebar;
    if (T && typeof T.setTitle === 'function') T.setTitle(name);
    else { const el = document.querySelector('.mo-titlebar-title'); if (el) el.textContent = name; }
  }

  // ---- choosers -------------------------------------------------------------------------------------

  async function pickFile(name, extensions) {
    try {
      const r = await invoke('pick_file', { name, extensions });
      if (r && r.id && r.name) fileNames.set(r.id, r.name);
      return r && r.id ? r : null;
    } catch (e) {
      toast(message(e), 'error');
      return null;
    }
  }

  async function pickSave(name, extensions, defaultName, filters) {
    try {
      const args = { name, extensions, defaultName };
      if (filters) args.filters = filters;
      const r = await invoke('pick_save', args);
      if (r && r.id && r.name) fileNames.set(r.id, r.name);
      return r && r.id ? r : null;
    } catch (e) {
      toast(message(e), 'error');
      return null;
    }
  }

  // What the other regions may call.
  const Services = Object.freeze({
    fileNames, invoke, storage, toast, opening, openModal, closeModal, closeAllModals,
    setButtonLabel, askLarge, fileLabel, formatId, featureAllowed, applyFormat, headingTitle, adoptTitle,
    withTitle, markDirty, showCaption, pickFile, pickSave,
  });

  // ==== frame: the document frame, its fonts and style sheets, putting markup into it ================

  // The footnotes' own list is never drawn in the page (each page draws its notes): laid out
  // before the chrome came, its items took seconds each thousand (the engine numbers list items
  // in time that grows faster than their count).
  const EARLY_CSS = 'ol.s-footnotes[data-note-kind="foot"] { display: none; }';

  function setDocument(frame, html) {
    frame.srcdoc = underPolicy(html, EARLY_CSS);
  }

  function bundledFonts() {
    if (state.bundledPromise) return state.bundledPromise;
    state.bundledPromise = (async () => {
      try {
        const faces = await Promise.all(BUNDLED_FACES.map(async (face) => {
          const res = await fetch('fonts/' + face.file);
          if (!res.ok) throw new Error('fonts/' + face.file + ': ' + res.status);
          const bytes = new Uint8Array(await res.arrayBuffer());
          let bin = '';
          for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
          const dataUrl = 'data:font/ttf;base64,' + btoa(bin);
          state.bundledFiles.set(dataUrl, 'fonts/' + face.file);
          return Object.assign({ dataUrl }, face);
        }));
        state.bundledCss = faces.map((f) => '@font-face{font-family:"' + BUNDLED_FAMILY + '";src:url(' + f.dataUrl + ') format("truetype");font-weight:' + f.weight + ';font-style:' + f.style + ';font-display:block}').join('\n');
        state.bundledList = faces;
        return faces;
      } catch (e) {
        // The bundled faces could not be read: the page uses the installed fonts.
        state.bundledCss = '';
        state.bundledList = [];
        return [];
      }
    })();
    return state.bundledPromise;
  }

  function bundledFace(family, weight, italic) {
    if (String(family || '').toLowerCase() !== BUNDLED_FAMILY.toLowerCase()) return null;
    const bold = weight >= 600;
    const face = state.bundledList.find((f) => (f.weight >= 600) === bold && (f.style === 'italic') === !!italic);
    return face ? { family: BUNDLED_FAMILY, format: 'truetype', faceIndex: 0, sourceDataUrl: face.dataUrl } : null;
  }

  function liveCss() {
    return [
      '.flow ol.s-footnotes[data-note-kind="foot"] { display: none; }',
      '.flow .page-notes { font-size: 0.8em; line-height: 1.35; color: #333; margin: 0; padding: 0.3em 0 0; }',
      ".flow .page-notes::before { content: ''; display: block; width: 33%; border-top: 1px solid #9aa3b2; margin-bottom: 0.35em; }",
      '.flow .page-note { margin: 0 0 0.15em; text-align: left; text-indent: 0; cursor: pointer; }',
      '.flow .page-note-number { vertical-align: super; font-size: 0.75em; margin-right: 0.3em; }',
      '.flow .page-note-fill { pointer-events: none; }',
      '.flow .footnote-ref { cursor: pointer; }',
      '.flow img[data-tavlen-picked] { outline: 2px solid #2f6fb3; outline-offset: 2px; }',
      '.flow [data-field="cite"][data-cite-note] { vertical-align: super; font-size: 0.72em; line-height: 0; }',
      // A citation or a live date is one unit to the caret, as a cross-reference is: typing beside it goes into the text, not into the field, whose text the program rewrites.
      '.flow [data-field="cite"], .flow [data-field="date"] { -webkit-user-modify: read-only; }',
      '.flow nav.s-contents { margin: 0.6em 0 1em; }',
      '.flow nav.s-contents ol { list-style: none; padding-left: 0; margin: 0; }',
      '.flow nav.s-contents li { display: flex; align-items: baseline; margin: 0 0 0.25em; }',
      ".flow nav.s-contents li::after { content: ''; order: 1; flex: 1 1 auto; border-bottom: 1px dotted #9aa3b2; margin: 0 0.4em; min-width: 1em; }",
      '.flow nav.s-contents .toc-page { order: 2; font-variant-numeric: tabular-nums; }',
      '.flow nav.s-contents .toc-h2 { padding-left: 1.2em; }',
      '.flow nav.s-contents .toc-h3 { padding-left: 2.4em; }',
      '.flow nav.s-contents .toc-h4, .flow nav.s-contents .toc-h5, .flow nav.s-contents .toc-h6 { padding-left: 3.6em; }',
      '.flow nav.s-contents .toc-empty { color: #8a93a3; font-style: italic; }',
      '.flow nav.s-contents .toc-empty::after { display: none; }',
      '.flow .s-caption [data-field="caption-label"] { font-weight: 600; }',
      '.flow .s-sectionbreak { position: relative; height: 12px; border-top: 1px dashed rgba(60, 90, 160, 0.6); cursor: pointer; pointer-events: auto; }',
      ".flow .s-sectionbreak::after { content: 'Section break'; position: absolute; right: 0; top: -0.75em; font: 10px/1.2 system-ui, sans-serif; color: rgba(60, 90, 160, 0.9); background: #fff; padding: 0 4px; }",
      '@media print { .flow .s-sectionbreak { height: 0; border: none; } .flow .s-sectionbreak::after { display: none; } }',
      '.flow [data-field="xref"][data-xref-broken] { color: #c23049; }',
      '.flow section[data-cite-bibliography] .cite-bibliography-entry { padding-left: 2em; text-indent: -2em; margin: 0 0 0.45em; text-align: left; }',
      '.flow section[data-cite-bibliography] .cite-bibliography-empty { color: #8a93a3; font-style: italic; }',
      // The list's own heading is drawn at the level the outline, the contents list and a Word
      // file give it (its tag's digit), not at the engine's size for its tag.
      '.flow section[data-cite-bibliography] > h1 { font-family: var(--heading-font); font-size: 1.55em; font-weight: 600; line-height: 1.25; margin: 1.4em 0 0.4em; }',
      '.flow section[data-cite-bibliography] > h2 { font-family: var(--heading-font); font-size: 1.25em; font-weight: 600; margin: 1.2em 0 0.35em; }',
      '.flow section[data-cite-bibliography] > h3 { font-family: var(--heading-font); font-size: 1.05em; font-weight: 600; text-transform: uppercase; letter-spacing: 0.06em; margin: 1.1em 0 0.3em; }',
      '.flow section[data-cite-bibliography] > h4 { font-family: var(--heading-font); font-size: 1em; font-weight: 600; margin: 1em 0 0.3em; }',
    ].join('\n');
  }

  // The editor's own rules in the frame: the page canvas, the flow placed on it, the page boxes.
  function chromeCss() {
    const g = state.geom;
    const ht = Math.max(8, g.marginTop / 2.4), fb = Math.max(8, g.marginBottom / 2.4);
    return [
      liveCss(),
      '.flow [data-comment] { background: rgba(255, 214, 90, 0.32); border-bottom: 2px solid rgba(214, 160, 0, 0.55); }',
      '.flow [data-comment].comment-active { background: rgba(255, 196, 0, 0.55); }',
      '.flow ins[data-change] { color: #1d5fa8; text-decoration: underline; text-decoration-color: rgba(29, 95, 168, 0.6); background: none; }',
      '.flow del[data-change] { color: #b42318; text-decoration: line-through; }',
      'body.changes-final .flow del[data-change] { display: none; }',
      'body.changes-final .flow ins[data-change] { color: inherit; text-decoration: none; }',
      '.flow [data-tavlen-para-mark]::after { content: "\\00b6"; }',
      // Word's row, cell and table changes: the cells that carry them are marked.
      '.flow td[data-tavlen-rev], .flow th[data-tavlen-rev] { box-shadow: inset 3px 0 0 #7a3db8; }',
      'body.changes-final .flow [data-tavlen-rev] { box-shadow: none; }',
      'body.changes-final .flow [data-tavlen-para-mark] { display: none; }',
      '@media print { .flow [data-tavlen-para-mark]::after { content: none; } }',
      '@media print { .flow [data-tavlen-rev] { box-shadow: none; } }',
      '@media print { .flow [data-comment] { background: none; border: none; } }',
      'html, body { background: transparent !important; }',
      'html { overflow: hidden; }',
      '.flow.painting, .flow.painting * { cursor: cell; }',
      // A line set in points holds its height: its runs add none (no weight, so any rule of
      // a run's own line height stands).
      ':where(.flow span, .flow a) { line-height: var(--tavlen-run-line); }',
      '.flow > .s-textbox { border: 1px solid #d5dbe6; padding: 6px 10px; box-sizing: border-box; background: #fff; }',
      // A Word box paints only what the file gives it, its text at the top, middle or bottom.
      '.flow > .s-textbox[data-tavlen-box-fill] { border: 0; background: none; }',
      '.flow > .s-textbox[data-tavlen-box-anchor] { display: flex !important; flex-direction: column; justify-content: center; }',
      '.flow > .s-textbox[data-tavlen-box-anchor="b"] { justify-content: flex-end; }',
      // A Word text box whose lines do not wrap (its width grows to them, or they run past it).
      '.flow .s-textbox[data-tavlen-box-nowrap] > * { white-space: pre; }',
      '.flow .doc-field[data-cite-unresolved] { text-decoration: underline dotted rgba(178, 106, 0, 0.9); text-underline-offset: 2px; }',
      'body { position: relative; margin: 0 !important; min-height: ' + g.height + 'px; }',
      // No height of its own: were it as tall as the body, every change of the text's height
      // would lay out all the page boxes again.
      '#tavlen-pages { position: absolute; top: 0; left: 0; right: 0; height: 0; z-index: 0; pointer-events: none; }',
      '.tavlen-page { position: absolute; left: 0; width: ' + g.width + 'px; height: ' + g.height + 'px; background: #ffffff; box-shadow: 0 1px 5px rgba(20, 24, 33, 0.16), 0 6px 18px rgba(20, 24, 33, 0.06); }',
      ".tavlen-guides .tavlen-page::after { content: ''; position: absolute; pointer-events: none; top: var(--pg-t, " + g.top + 'px); bottom: var(--pg-b, ' + g.bottom + 'px); left: var(--pg-l, ' + g.left + 'px); right: var(--pg-r, ' + g.right + 'px); border: 1px dashed rgba(194, 48, 73, 0.35); }',
      '.tavlen-page .pg-head, .tavlen-page .pg-foot { position: absolute; left: var(--pg-l, ' + g.left + 'px); right: var(--pg-r, ' + g.right + 'px); }',
      '.tavlen-page .pg-head { top: var(--pg-ht, ' + ht + 'px); }',
      '.tavlen-page .pg-foot { bottom: var(--pg-fb, ' + fb + 'px); }',
      '.tavlen-page .pg-background { position: absolute; inset: 0; overflow: hidden; -webkit-print-color-adjust: exact; print-color-adjust: exact; }',
      '.flow { position: relative; z-index: 1; outline: none; margin: 0 !important; width: ' + g.contentWidth + 'px !important; left: ' + g.left + 'px; caret-color: #16181d; }',
      // Spacers take no margins of their own, so a page's text begins exactly where its page does.
      '.flow > .page-gap, .flow > .page-note-fill { display: block; margin: 0 !important; padding: 0 !important; border: 0 !important; user-select: none; -webkit-user-select: none; }',
      '.page-gap { pointer-events: none; }',
      '.flow [data-tavlen-justify] { text-align-last: justify; }',
      // A row cut across a page: a paragraph's space before is its first line's and its space
      // after its last's, and the row's head ends with the page.
      '.flow tr[data-tavlen-cut] > * > :last-child { margin-bottom: 0 !important; }',
      '.flow tr[data-tavlen-cont="row"] > * > [data-tavlen-cont="1"]:first-child { margin-top: 0 !important; }',
      // The rest of a heading cut over a page goes on with its text: its number is the head's.
      '.flow :is(h1, h2, h3, h4, h5, h6)[data-tavlen-cont="1"] { counter-increment: none !important; counter-set: none !important; }',
      '.flow :is(h1, h2, h3, h4, h5, h6)[data-tavlen-cont="1"]::before { content: none !important; }',
      '.s-pagebreak { height: 0; margin: 0; border-top: 1px dashed rgba(194,48,73,0.5); }',
      '.s-figure { margin: 0.6em 0; }',
      // A drawing that floats beside the text or stands out of it takes no room in the flow: its
      // paragraph's line and spacing are the text's, as in Word.
      '.s-figure:has(> :is([data-wrap="square"], [data-wrap="tight"], [data-wrap="through"], [data-wrap="behind"], [data-wrap="front"]):only-child) { margin: 0; }',
      // So does one with the empty edge the layout sets beside it.
      '.s-figure:has(> :is([data-wrap="square"], [data-wrap="tight"], [data-wrap="through"]):first-child + [data-tavlen-generated="float-edge"]:last-child) { margin: 0; }',
      '.s-footnotes { font-size: 0.85em; color: #444; margin-top: 1.6em; padding-top: 0.6em; border-top: 1px solid #d8dee9; }',
      '.flow ::selection { background: rgba(194, 48, 73, 0.22); }',
      Phone.phonePictureCss(),
      '@media print {',
      '  #tavlen-pages[data-print-backgrounds="off"] .pg-background { display: none; }',
      '  body { min-height: 0; }',
      '  .tavlen-page { background: transparent; box-shadow: none; }',
      '  .tavlen-guides .tavlen-page::after, .s-pagebreak { display: none; }',
      // The editor's marks are the screen's: a page prints as it would from Word, without the
      // shade of fields and citations, the accent of note numbers, the warnings of unresolved
      // citations and broken references, a picked picture's frame or a selection.
      '  html .flow .doc-field { background: none; }',
      '  html .flow .doc-field[data-cite-unresolved] { text-decoration: none; }',
      '  html .flow .footnote-ref, html .flow [data-field="xref"][data-xref-broken] { color: inherit; }',
      '  html .flow img[data-tavlen-picked] { outline: none; }',
      '  html .flow img[data-tavlen-picked][data-tavlen-line] { outline: var(--pic-line); outline-offset: var(--pic-line-at); }',
      '  html .flow ::selection { background: transparent; }',
      // Notes print in the text's ink under a rule of it, as Word prints them.
      '  html .flow .page-notes { color: inherit; }',
      '  html .flow .page-notes::before { border-top-color: currentColor; }',
      '  .page-gap[data-page-start] { break-before: page; height: ' + g.top + 'px !important; }',
      '  ' + PAGE_FIRST + ' { margin-top: 0 !important; }',
      Painting.sectionPrintCss(),
      '  html .page-gap[data-page-start][data-gap-top] { height: var(--pg-gap-top) !important; }',
      '}',
    ].join('\n');
  }

  // Writing a style element, or moving one, makes the engine style and lay out the whole
  // document again (a second on a long one), so both happen only when something changed.
  function frameStyle(doc, id, generated, css) {
    let el = doc.getElementById(id);
    if (!el) {
      el = doc.createElement('style');
      el.id = id;
      if (generated) el.setAttribute('data-tavlen-generated', generated);
      // The chrome stylesheet stays last in the head, so its rules win.
      const chrome = id === 'tavlen-chrome' ? null : doc.getElementById('tavlen-chrome');
      doc.head.insertBefore(el, chrome);
    }
    if (el.textContent !== css) {
      el.textContent = css;
      // A new sheet's rules for the flow's blocks reach them through their wrappers only once
      // rewritten: until then spacers inside wrappers took the blocks' margins.
      if (mods.Paginate && state.flow && state.flow.ownerDocument === doc) mods.Paginate.groupRules(doc);
    }
    return el;
  }

  // The editor's own style elements stand last in the head, in this order, the chrome last of all.
  const HEAD_TAIL = ['tavlen-section-flow', 'tavlen-section-insets', 'tavlen-reserve', 'tavlen-furniture-css', 'tavlen-chrome'];
  function settleHead(doc) {
    if (!doc || !doc.head) return;
    const want = HEAD_TAIL.map((id) => doc.getElementById(id)).filter((el) => el && el.parentNode === doc.head);
    const have = Array.from(doc.head.children).slice(-want.length);
    if (want.every((el, i) => have[i] === el)) return;
    for (const el of want) doc.head.appendChild(el);
  }

  // Loads a group of faces in the frame, then lays out again: until they are in, the
  // document was measured in a fallback face.
  async function loadFaces(doc, queries) {
    if (doc.fonts && doc.fonts.load) await Promise.all(queries.map((q) => doc.fonts.load(q, 'A').catch(() => null /* drawn in a fallback */)));
    if (state.doc !== doc) return;
    facesMoved();
  }

  // Faces came in: the pages are laid out again, now or (before the document is ready) when that
  // layout comes. A conversion's print lays out in the faces that are in by then.
  function facesMoved() {
    if (state.ready && !state.converting) Painting.scheduleLayout(); else state.fontsMoved = true;
  }

  // The faces a Word document carries, and stand-ins for the Word fonts it names; settles once
  // those it loads are in (or failed).
  function documentFonts(doc) {
    const loads = [];
    state.wordCss = '';
    state.embeddedCss = '';
    state.embeddedPrintCss = '';
    state.embeddedFontsListed = [];
    state.embeddedFontsRefused = [];
    const text = doc.documentElement.outerHTML + '\n' + JSON.stringify(state.furniture || {}) + '\n' + JSON.stringify(state.sectionFurniture || {});
    const EF = mods.EmbeddedFonts;
    const assets = state.carriedAssets;
    if (EF && assets && Object.keys(assets).length) {
      const r = EF.build(assets, text);
      state.embeddedFontsRefused = r.refused;
      if (r.css) {
        state.embeddedCss = r.css;
        state.embeddedPrintCss = r.printCss;
        state.embeddedFontsListed = r.listed;
        const el = frameStyle(doc, 'tavlen-embedded-fonts', 'fonts', r.css);
        doc.head.insertBefore(el, doc.getElementById('tavlen-chrome'));
        loads.push(loadFaces(doc, EF.loads(r.families)));
      }
    }
    const WF = mods.WordFonts;
    if (!WF) return Promise.all(loads);
    const phone = !!(root.QueltMobile && root.QueltMobile.phone);
    const stand = WF.load(text, { local: !phone }).then((r) => {
      if (!r.css || state.doc !== doc) return null;
      state.wordCss = r.css;
      const el = frameStyle(doc, 'tavlen-word-fonts', 'fonts', r.css);
      const carried = doc.getElementById('tavlen-embedded-fonts');
      doc.head.insertBefore(el, carried && carried.parentNode === doc.head ? carried : doc.getElementById('tavlen-chrome'));
      return loadFaces(doc, WF.loads(r.families));
    }).catch(() => null /* no stand-ins: the installed or fallback face draws */);
    loads.push(stand);
    return Promise.all(loads);
  }

  // The program's faces and the document's own in the frame, loading; settles once all are in
  // (or failed).
  function frameFaces(doc) {
    const bundledIn = bundledFonts().then(async () => {
      if (state.doc !== doc || !state.bundledCss) return;
      const el = frameStyle(doc, 'tavlen-bundled-fonts', 'fonts', state.bundledCss);
      doc.head.insertBefore(el, doc.getElementById('tavlen-chrome'));
      if (doc.fonts && doc.fonts.load) {
        await Promise.all(BUNDLED_FACES.map((f) => doc.fonts.load((f.style === 'italic' ? 'italic ' : '') + f.weight + ' 16px "' + BUNDLED_FAMILY + '"', 'A').catch(() => null /* a face that fails to load is drawn in a fallback */)));
      }
      if (state.doc !== doc) return;
      facesMoved();
    });
    return Promise.all([bundledIn, documentFonts(doc)]).catch(() => null /* a face that failed is drawn in a fallback */);
  }

  // Whether the frame's text is ever drawn or measured in its faces. A conversion to a package
  // measures nothing, and one to a Word file only the heights of its text boxes: loading the
  // faces (megabytes of data read on the page's one thread) only held its save up.
  function drawsText(markup) {
    if (!state.converting || state.convertTo === 'pdf') return true;
    return state.convertTo === 'docx' && /class="[^"]*\bs-textbox\b/.test(markup);
  }

  function mount(html) {
    const frame = $('doc-frame');
    return new Promise((resolve) => {
      frame.onload = () => {
        frame.onload = null;
        const doc = frame.contentDocument;
        if (!doc || !doc.body) {
          Services.toast('The document frame could not be reached. This build cannot edit.', 'error');
          resolve(null);
          return;
        }
        state.doc = doc;
        state.extent = 0;
        let flow = doc.getElementById('flow');
        if (!flow) {
          flow = doc.createElement('article');
          flow.className = 'flow';
          flow.id = 'flow';
          while (doc.body.firstChild) flow.appendChild(doc.body.firstChild);
          doc.body.appendChild(flow);
        }
        state.flow = flow;
        const P = mods.Paginate;
        if (P) P.useDocument(doc);
        Zoom.watchFrameWheel(doc);
        if (mods.MarginSelect) mods.MarginSelect.mount(doc);
        if (mods.TavlenView && state.viewReady) mods.TavlenView.mount(doc);
        if (mods.Commands) mods.Commands.init(flow, doc);
        frameStyle(doc, 'tavlen-chrome', 'chrome', chromeCss());
        state.facesLoading = drawsText(html) ? frameFaces(doc) : Promise.resolve(null);
        const pagesLayer = doc.createElement('div');
        pagesLayer.id = 'tavlen-pages';
        pagesLayer.setAttribute('data-tavlen-generated', 'pages');
        doc.body.insertBefore(pagesLayer, doc.body.firstChild);
        Painting.watchChanges(flow);
        // Faces that arrive after a layout (a weight or style first used by new text) change
        // every measure: the pages are laid out again in full.
        if (doc.fonts && typeof doc.fonts.addEventListener === 'function') {
          doc.fonts.addEventListener('loadingdone', () => { if (state.doc === doc && state.ready) facesMoved(); });
        }
        const CM = mods.ContextMenu;
        if (CM) CM.install({ doc, frame: $('doc-frame'), provide: Menus.documentMenu, label: 'Document' });
        flow.setAttribute('contenteditable', 'true');
        Phone.phoneMounted(doc, flow);
        SetUp.startSpelling(doc);
        Editing.wireFrame(doc, flow);
        resolve(doc);
      };
      setDocument(frame, html);
    });
  }

  // What the other regions may call.
  const Frame = Object.freeze({
    setDocument, bundledFace, chromeCss, frameStyle, settleHead, mount, drawsText,
  });

  // ==== painting: layout, pages, headers and footers, line numbers, block ids and the layout check ===

  // ---- layout and painting --------------------------------------------------------------------------

  // Which blocks changed since the last layout: an edit inside one block that leaves its height
  // as it was needs no new pass. The layout's own changes are dropped at the end of each pass.
  function watchChanges(flow) {
    if (state.changeWatch) state.changeWatch.disconnect();
    state.layoutChanges = { blocks: new Set(), structural: true };
    const MO = root.MutationObserver;
    if (!MO) { state.changeWatch = null; return; }
    state.changeWatch = new MO((records) => noteChanges(flow, records));
    state.changeWatch.observe(flow, { childList: true, subtree: true, characterData: true, attributes: true });
    flow.addEventListener('load', pictureLoaded, true);
  }

  // A picture takes its height only once it has loaded, after the pass its insertion asked for:
  // its block is laid out again then, as after a key, not whenever the next key comes.
  function pictureLoaded(e) {
    const img = e.target;
    const flow = state.flow;
    if (!flow || !img || img.tagName !== 'IMG' || !flow.contains(img)) return;
    const top = mods.Paginate && mods.Paginate.topOf ? mods.Paginate.topOf(flow, img) : null;
    if (top && state.layoutChanges) state.layoutChanges.blocks.add(top);
    else if (state.layoutChanges) state.layoutChanges.structural = true;
    scheduleLayout();
  }

  function noteChanges(flow, records) {
    if (mods.Paginate) { mods.Paginate.noteRecords(flow, records, state.layoutChanges); return; }
    if (records.length) state.layoutChanges.structural = true;
  }

  function takeChanges() {
    if (state.changeWatch) noteChanges(state.flow, state.changeWatch.takeRecords());
    const c = state.layoutChanges;
    state.layoutChanges = { blocks: new Set(), structural: false };
    return c;
  }

  function dropLayoutChanges() {
    if (state.changeWatch) state.changeWatch.takeRecords();
  }

  function scheduleRepaginate() {
    // A conversion lays out only where its output needs pages (a print lays out for itself).
    if (state.converting) return;
    if (state.layoutTimer) clearTimeout(state.layoutTimer);
    // A pass that can begin near the edit costs the pages around it: it runs as soon as the
    // edit's own work is done, before the engine paints, so the edit shows laid out.
    const quick = mods.Paginate && mods.Paginate.canResume(state.flow);
    const timer = setTimeout(() => { if (state.layoutTimer !== timer) return; state.layoutTimer = null; repaginate(); }, quick ? 0 : layoutPipeline().lastLayoutMs() > SLOW_LAYOUT_MS ? SLOW_LAYOUT_PAUSE : LAYOUT_PAUSE);
    state.layoutTimer = timer;
    // Once a turn: a pass that asks for another (a part it rendered, a face it loaded) waits for
    // the next turn of the event loop, so nothing can hold the window in a chain of passes.
    if (quick && !state.quickTurn) {
      state.quickTurn = true;
      setTimeout(() => { state.quickTurn = false; }, 0);
      Promise.resolve().then(() => {
        if (state.layoutTimer !== timer) return;
        clearTimeout(timer);
        state.layoutTimer = null;
        repaginate();
      });
    }
  }
  const scheduleLayout = scheduleRepaginate;

  // A table cut over pages has the columns the whole table had when it was cut, and keeps them
  // while keys come in it; once they pause it is laid out again from its first piece, which
  // sizes its columns afresh from all it holds, as a whole pass would.
  function refitLater(edits) {
    const P = mods.Paginate;
    // The pass a refit asked for fits the tables it names: nothing to fit after it.
    if (state.refitting) { state.refitting = false; return; }
    if (!P || !P.fixedHead || !edits || !edits.blocks) return;
    const heads = state.refitHeads || new Set();
    for (const b of edits.blocks) { const h = P.fixedHead(state.flow, b); if (h) heads.add(h); }
    if (!heads.size) return;
    state.refitHeads = heads;
    if (state.refitTimer) clearTimeout(state.refitTimer);
    state.refitTimer = setTimeout(refit, REFIT_PAUSE);
  }

  function refit() {
    state.refitTimer = 0;
    if (performance.now() - (state.lastKeyAt || 0) < REFIT_PAUSE) { state.refitTimer = setTimeout(refit, REFIT_PAUSE); return; }
    const P = mods.Paginate;
    const heads = state.refitHeads;
    state.refitHeads = null;
    if (!P || !heads || !state.flow) return;
    let any = false;
    for (const h of heads) {
      if (P.fixedHead(state.flow, h) !== h) continue;
      // With the piece after it, so that the pass cannot take the change for one inside a single block.
      state.layoutChanges.blocks.add(h);
      let next = P.nextTop(h);
      while (next && next.hasAttribute('data-tavlen-generated')) next = P.nextTop(next);
      if (next) state.layoutChanges.blocks.add(next);
      any = true;
    }
    if (!any) return;
    state.refitting = true;
    scheduleRepaginate();
  }

  // The section page map: each section with a page of its own, and the document's under "".
  function sectionPages() {
    const secs = (state.manifest && state.manifest.sections) || {};
    let map = null;
    for (const id of Object.keys(secs)) {
      if (!id || !secs[id] || typeof secs[id].page !== 'object' || !secs[id].page) continue;
      map = map || { '': state.geom };
      map[id] = mods.Paginate.geometry(secs[id].page);
    }
    return map;
  }

  function sectionSettings(id) {
    const secs = (state.manifest && state.manifest.sections) || {};
    return id && Object.prototype.hasOwnProperty.call(secs, id) && secs[id] && typeof secs[id] === 'object' ? secs[id] : {};
  }

  function frameWidth() { return state.sectionLayout ? state.sectionLayout.frameWidth : state.geom.width; }

  function pageHeights() {
    return state.sectionLayout && state.pageGeoms ? state.pageGeoms.map((g) => g.height) : null;
  }

  // Page i's geometry: its own from the last layout, else the document's.
  function pageGeom(i) { return (state.pageGeoms && state.pageGeoms[i]) || state.geom; }

  function pageTop(i, gap) {
    const heights = pageHeights();
    if (!heights) return i * (state.geom.height + gap);
    let y = 0;
    for (let k = 0; k < i; k++) y += heights[Math.min(k, heights.length - 1)] + gap;
    return y;
  }

  function pageIndexAt(y, gap) { return pageIndexAtY(y, gap, state.geom.height, pageHeights()); }

  // Every page's top at once, and one past the last page: pageTop(i, gap) is tops[i].
  function pageTopList(gap) { return pageTops(state.pages + 1, gap, pageHeights() || [state.geom.height]); }

  // The physical page (from 1) an element is on, from where the layout put it: with the gutter
  // of the pass that put it there (none on paper), or a late page is counted a few pages early.
  function pageOfElement(el) {
    const rested = restingPage(el);
    if (rested >= 0) return rested + 1;
    if (!el || !state.flow || !el.getClientRects().length) return 1;
    const y = el.getBoundingClientRect().top - state.flow.getBoundingClientRect().top;
    const gap = typeof state.layoutGap === 'number' ? state.layoutGap : GAP;
    return Math.min(state.pages, pageIndexAt(y, gap) + 1);
  }

  // The page number an element's page shows, as page fields and contents lines give it.
  function pageLabelOf(el) { return pageInfoAt(pageOfElement(el) - 1).label; }

  // The page (from 0) of an element whose wrapper is at rest, found among the page starts: reading
  // its place would lay the wrapper out. -1 for any other.
  function restingPage(el) {
    const P = mods.Paginate;
    if (!P || !el || !state.flow || !state.pageFirsts) return -1;
    const b = P.restingBlock(state.flow, el);
    return b ? Math.min(state.pages - 1, P.pageHolding(state.pageFirsts, state.pageKinds, b)) : -1;
  }

  function computePageInfo() {
    const total = Math.max(1, state.pages || 1);
    const starts = [];
    if (state.flow) {
      const P = mods.Paginate;
      // Found by selector: reading the class of every block of a long document held the turn
      // after a layout a few milliseconds.
      for (const br of Array.from(state.flow.querySelectorAll('.s-sectionbreak[data-section]'))) {
        if (!P.isTop(state.flow, br)) continue;
        let next = P.nextTop(br);
        while (next && next.hasAttribute('data-tavlen-generated')) next = P.nextTop(next);
        starts.push({ id: br.getAttribute('data-section'), page: next ? pageOfElement(next) : total + 1 });
      }
    }
    state.pageInfo = pageNumbering(total, starts, (state.manifest && state.manifest.furniture) || {}, sectionSettings);
    return state.pageInfo;
  }

  function pageInfoAt(index) {
    const info = state.pageInfo && state.pageInfo[index];
    if (info) return info;
    const f = (state.manifest && state.manifest.furniture) || {};
    const n = index + (typeof f.numberFrom === 'number' && f.numberFrom ? f.numberFrom : 1);
    return { index, section: null, first: index === 0, number: n, label: String(n) };
  }

  function partsFor(index) {
    const info = pageInfoAt(index);
    const own = info.section !== null && state.sectionFurniture ? state.sectionFurniture[info.section] : null;
    if (!own || !Object.keys(own).length) return state.furniture || {};
    return Object.assign({}, state.furniture || {}, own);
  }

  function furnitureRole(kind, index) {
    const info = pageInfoAt(index);
    return furnitureRoleOf(kind, info, (state.manifest && state.manifest.furniture) || {}, info.section !== null ? sectionSettings(info.section) : null, partsFor(index));
  }

  // Today's date as fields show it, read again at most once a second: a long document's pages
  // would otherwise format it three times a page.
  let dateShown = { at: -Infinity, text: '' };
  function todayText() {
    const t = Date.now();
    if (t - dateShown.at < 1000) return dateShown.text;
    let text = '';
    try { text = new Date(t).toLocaleDateString(); } catch (e) { /* no locale dates here: the field stays empty */ text = ''; }
    dateShown = { at: t, text };
    return text;
  }

  function fieldValues(index, total) {
    const info = pageInfoAt(index);
    const m = state.manifest || {};
    const date = todayText();
    return {
      page: info.label || String(index + 1),
      pages: String(total),
      title: m.title || '',
      author: m.author && m.author.name ? m.author.name : '',
      date,
      heading: (state.headingByPage && state.headingByPage[index]) || '',
    };
  }

  // Most pages show the same header with other numbers: each part is read once and filled
  // once for each set of values.
  const filled = new Map();
  function resolveFields(body, index, total) {
    const v = fieldValues(index, total);
    const key = body + '\u0000' + v.page + '\u0000' + v.pages + '\u0000' + v.title + '\u0000' + v.author + '\u0000' + v.date + '\u0000' + v.heading;
    let html = filled.get(key);
    if (html === undefined) {
      if (filled.size > 4000) filled.clear();
      html = mods.TavlenDoc.fillFields(body, v);
      filled.set(key, html);
    }
    return html;
  }

  const readParts = new Map();
  function readPart(part) {
    let r = readParts.get(part);
    if (!r) {
      if (readParts.size > 200) readParts.clear();
      r = mods.TavlenDoc.parseFurniture(part);
      readParts.set(part, r);
    }
    return r;
  }

  function partBody(part) {
    if (typeof part !== 'string' || !part) return '';
    return readPart(part).body || '';
  }

  function furnitureHtml(kind, index, total) {
    const role = furnitureRole(kind, index);
    if (!role) return '';
    const parts = partsFor(index);
    const body = partBody(Object.prototype.hasOwnProperty.call(parts, role) ? parts[role] : parts[kind]);
    if (!body || !body.trim()) return '';
    return resolveFields(body, index, total);
  }

  function furnitureCss() {
    const seen = new Set();
    const out = [];
    const add = (part) => {
      if (typeof part !== 'string' || !part) return;
      const css = (readPart(part).css || '').trim();
      if (css && !seen.has(css)) { seen.add(css); out.push(css); }
    };
    for (const part of Object.values(state.furniture || {})) add(part);
    for (const sid of Object.keys(state.sectionFurniture || {})) for (const part of Object.values(state.sectionFurniture[sid] || {})) add(part);
    return out.join('\n');
  }

  function installFurnitureCss() {
    if (!state.doc) return;
    Frame.frameStyle(state.doc, 'tavlen-furniture-css', 'furniture', furnitureCss());
    Frame.settleHead(state.doc);
  }

  const measured = new Map();

  // A header's or footer's height, measured with the styles and width the page draws it with.
  function furnitureHeight(html, g, kind) {
    const key = [kind, g.width, g.left, g.right, html].join('|');
    if (measured.has(key)) return measured.get(key);
    const doc = state.doc;
    const box = doc.createElement('div');
    box.className = 'tavlen-page';
    box.setAttribute('data-tavlen-generated', 'measure');
    box.setAttribute('style', 'visibility:hidden;top:-100000px;width:' + g.width + 'px;height:' + g.height + 'px;--pg-l:' + g.left + 'px;--pg-r:' + g.right + 'px');
    const inner = doc.createElement('div');
    inner.className = kind === 'header' ? 'pg-head' : 'pg-foot';
    inner.innerHTML = html;
    box.appendChild(inner);
    (doc.getElementById('tavlen-pages') || doc.body).appendChild(box);
    const h = inner.getBoundingClientRect().height;
    box.remove();
    if (measured.size > 200) measured.clear();
    measured.set(key, h);
    return h;
  }

  // Word's distance of section `id`'s header or footer from the paper's edge, or undefined.
  function distanceOf(id, kind) {
    const m = state.manifest || {};
    const own = id && m.sections && m.sections[id] ? m.sections[id].direction : m.sectionDirection;
    const d = mods.DocModel ? mods.DocModel.furnitureDistances(own && own.kept) : null;
    return d ? d[kind] : undefined;
  }

  // The room every section's headers and footers need, as the paginator takes it.
  function furnitureReserve(pages, extra) {
    try {
      const m = state.manifest || {};
      const f = m.furniture || {};
      const needs = [];
      const ids = [''].concat(Object.keys(m.sections || {}).filter(Boolean));
      for (const id of ids) {
        const own = id ? sectionSettings(id) : {};
        if (id && own.furniture && own.furniture.hidden === true) continue;
        const target = id && pages && pages[id] ? id : '';
        const g = pages && pages[target] ? pages[target] : state.geom;
        const parts = id && state.sectionFurniture && state.sectionFurniture[id] && Object.keys(state.sectionFurniture[id]).length
          ? Object.assign({}, state.furniture || {}, state.sectionFurniture[id]) : (state.furniture || {});
        const has = (role) => Object.prototype.hasOwnProperty.call(parts, role);
        const need = (kind, role) => {
          const body = partBody(has(role) ? parts[role] : parts[kind]);
          if (!body || !body.trim()) return 0;
          return furnitureNeed(g, kind, furnitureHeight(resolveFields(body, 0, 888), g, kind), distanceOf(id, kind));
        };
        for (const kind of ['header', 'footer']) {
          const edge = kind === 'header' ? 'top' : 'bottom';
          let v = need(kind, kind);
          if (f.differentOddEven === true && has(kind + 'Even')) v = Math.max(v, need(kind, kind + 'Even'));
          needs.push({ target, variant: 'rest', edge, value: v });
          const firstOwn = id ? own.furniture && own.furniture.differentFirstPage === true : f.differentFirstPage === true;
          if (firstOwn && has(kind + 'First') && (!id || target === id)) {
            needs.push({ target, variant: 'first', edge, value: need(kind, kind + 'First') || 0.001 });
          }
        }
      }
      return reserveOf(needs, extra);
    } catch (e) {
      fault('furniture', e);
      // Furniture that cannot be measured reserves nothing: the pages keep their margins.
      return null;
    }
  }

  function placeFirstPageTop(reserve) {
    if (!state.doc) return;
    const set = mods.Paginate.deriveSet(state.geom, reserve ? reserve[''] : null);
    const first = set.first || set;
    Frame.frameStyle(state.doc, 'tavlen-reserve', 'reserve', Math.abs(first.top - state.geom.top) > 0.001 ? '.flow { padding-top: ' + first.top + 'px !important; }' : '');
    Frame.settleHead(state.doc);
  }

  function furnitureChanged() {
    installFurnitureCss();
    const now = JSON.stringify(furnitureReserve(sectionPages(), null));
    if (now !== state.reserveKey) { repaginate(); return; }
    paintPages(GAP);
    if (state.shortfalls && state.shortfalls.length) repaginate();
  }

  function sectionPrintCss() {
    const pages = state.manifest ? sectionPages() : null;
    if (!pages) return '';
    const out = [];
    for (const id of Object.keys(pages)) {
      if (!id) continue;
      const g = pages[id];
      const name = pageName(id);
      const sel = '[data-tavlen-sect="' + id.replace(/["\\]/g, '') + '"]';
      out.push('@page ' + name + ' { size: ' + g.width + 'px ' + g.height + 'px; margin: 0; }');
      out.push('.flow > ' + sel + ' { page: ' + name + '; }');
      out.push('.page-gap[data-page-start]' + sel + ' { height: ' + g.top + 'px !important; }');
    }
    const text = (id) => { const el = state.doc && state.doc.getElementById(id); return el ? el.textContent : ''; };
    return out.join('\n') + '\n' + text('tavlen-section-flow') + '\n' + text('tavlen-section-insets');
  }

  // The page box of page i, for a layer that starts at page `from`.
  function pageBoxStyle(i, gap, from) {
    let style = 'top:' + (pageTop(i, gap) - (from ? pageTop(from, gap) : 0)) + 'px';
    const g = pageGeom(i);
    if (!state.sectionLayout) {
      if (g.top !== g.marginTop || g.bottom !== g.marginBottom) style += ';--pg-t:' + g.top + 'px;--pg-b:' + g.bottom + 'px';
      return style;
    }
    const sect = (state.pageSections && state.pageSections[i]) || '';
    const inset = state.sectionLayout.insets[sect] || state.sectionLayout.insets[''];
    if (inset && inset.pageLeft) style += ';left:' + inset.pageLeft + 'px';
    const d = state.geom;
    if (g === d || ['width', 'height', 'top', 'bottom', 'left', 'right'].every((k) => g[k] === d[k])) return style;
    return style + ';width:' + g.width + 'px;height:' + g.height + 'px;--pg-t:' + g.top + 'px;--pg-r:' + g.right + 'px;--pg-b:' + g.bottom + 'px;--pg-l:' + g.left +
      'px;--pg-ht:' + Math.max(8, g.marginTop / 2.4) + 'px;--pg-fb:' + Math.max(8, g.marginBottom / 2.4) + 'px';
  }

  // Whether the background part is drawn for print and export: as asked, else as the document says.
  function backgroundWanted(withBackground) {
    if (typeof withBackground === 'boolean') return withBackground;
    return !!(state.manifest && state.manifest.furniture && state.manifest.furniture.printBackgrounds === true);
  }

  // One page's box; `fitted` places its header and footer where fitting them last put them.
  function pageBoxHtml(i, gap, start, total, background, fitted) {
    let out = '<div class="tavlen-page" style="' + pageBoxStyle(i, gap, start) + '">';
    if (background) {
      const bg = furnitureHtml('background', i, total);
      if (bg) out += '<div class="pg-background">' + bg + '</div>';
    }
    const head = furnitureHtml('header', i, total);
    const ht = fitted && state.headTops && typeof state.headTops[i] === 'number' ? ' style="top:' + state.headTops[i] + 'px"' : '';
    if (head) out += '<div class="pg-head"' + ht + '>' + head + '</div>';
    const foot = furnitureHtml('footer', i, total);
    const fb = fitted && state.footBottoms && typeof state.footBottoms[i] === 'number' ? ' style="bottom:' + state.footBottoms[i] + 'px"' : '';
    if (foot) out += '<div class="pg-foot"' + fb + '>' + foot + '</div>';
    return out + '</div>';
  }

  // Moves the headers and footers of the pages `which` (all when not given) to fit their pages.
  function fitHeaders(which) {
    const doc = state.doc;
    const layer = doc && doc.getElementById('tavlen-pages');
    if (!which || !state.headTops) { state.headTops = []; state.footBottoms = []; state.pageShortfalls = []; }
    if (layer) {
      const boxes = layer.children;
      const n = Math.min(boxes.length, state.pages || 0);
      const kinds = [['header', '.pg-head', state.headTops, 'top'], ['footer', '.pg-foot', state.footBottoms, 'bottom']];
      const pages = (which || Array.from({ length: boxes.length }, (_, k) => k)).filter((i) => i < boxes.length);
      // Every height is read before any is moved: moving one and reading the next had the engine
      // lay the page layer out again for each page, a twentieth of a second when all renumbered.
      const read = pages.map((i) => kinds.map(([, sel]) => {
        const el = boxes[i].querySelector(':scope > ' + sel);
        return el ? [el, el.getBoundingClientRect().height] : null;
      }));
      pages.forEach((i, j) => {
        const g = pageGeom(i);
        const sect = (state.pageSections && state.pageSections[i]) || '';
        const short = [];
        kinds.forEach(([kind, , list, prop], k) => {
          list[i] = null;
          if (!read[j][k]) return;
          const [el, h] = read[j][k];
          const fit = fitFurniture(g, kind, h, distanceOf(sect, kind));
          if (fit.shortfall !== null) short.push({ index: i, kind, need: fit.shortfall });
          if (fit.offset !== null) { el.style[prop] = fit.offset + 'px'; list[i] = fit.offset; }
        });
        state.pageShortfalls[i] = short;
      });
      state.headTops.length = Math.min(state.headTops.length, n);
      state.footBottoms.length = Math.min(state.footBottoms.length, n);
      state.pageShortfalls.length = Math.min(state.pageShortfalls.length, n);
    }
    state.shortfalls = [].concat(...state.pageShortfalls.map((x) => x || []));
  }

  // With `job` (kept by the caller from turn to turn) the pages that changed are built again a
  // few at a time, those in view first, and the answer is whether any are left: after an edit
  // that renumbered every page of a long document, building them all held the window 50 ms.
  function paintPages(gap, job) {
    const doc = state.doc;
    const layer = doc && doc.getElementById('tavlen-pages');
    if (!layer) return false;
    Frame.frameStyle(doc, 'tavlen-chrome', 'chrome', Frame.chromeCss());
    Frame.settleHead(doc);
    installFurnitureCss();
    layer.setAttribute('data-print-backgrounds', backgroundWanted() ? 'on' : 'off');
    // Only the pages that differ from last time are built again: a long document's layer takes a
    // while to build, and an edit changes few of its pages.
    const g = typeof gap === 'number' ? gap : GAP;
    const total = state.pages;
    // What a job began on stands only while the layer is as the job left it.
    const going = job && job.want && job.layer === layer && state.layerPages === job.now && job.want.length === total;
    const want = going ? job.want : [];
    if (!going) for (let i = 0; i < total; i++) want.push(pageBoxHtml(i, g, 0, total, true, false));
    const had = state.layerPages && state.layerOf === layer && state.headTops && layer.childElementCount === state.layerPages.length ? state.layerPages : null;
    let more = false;
    if (!had) {
      layer.innerHTML = want.join('');
      state.layerPages = want;
      state.layerOf = layer;
      fitHeaders();
    } else {
      while (layer.childElementCount > total) layer.lastElementChild.remove();
      const kept = Math.min(had.length, total);
      const now = had.slice(0, kept);
      let todo = [];
      for (let i = 0; i < kept; i++) if (had[i] !== want[i]) todo.push(i);
      if (job && todo.length > PAINT_BATCH) {
        const from = Math.max(0, pageInView('from') - 2), to = pageInView('to');
        todo = todo.filter((i) => i >= from && i <= to).concat(todo.filter((i) => i < from || i > to)).slice(0, PAINT_BATCH);
        more = true;
      }
      for (const i of todo) { layer.children[i].outerHTML = want[i]; now[i] = want[i]; }
      if (total > kept) {
        layer.insertAdjacentHTML('beforeend', want.slice(kept).join(''));
        for (let i = kept; i < total; i++) { now.push(want[i]); todo.push(i); }
      }
      state.layerPages = more ? now : want;
      if (todo.length || total < had.length) fitHeaders(todo);
    }
    if (job) Object.assign(job, { want, layer, now: state.layerPages });
    const guides = $('show-margins');
    doc.body.classList.toggle('tavlen-guides', !!(guides && guides.checked));
    return more;
  }

  // Pictures, text boxes and shapes behind or in front of the text, placed on the page that holds
  // their paragraph as their anchors say.
  function placeWrapped() {
    const W = mods.TavlenWrap;
    const layer = state.doc && state.doc.getElementById('tavlen-pages');
    if (!W || typeof W.placeAnchored !== 'function' || !W.BEHIND_FRONT_SELECTOR || !layer) return;
    if (!state.flow.querySelector(W.BEHIND_FRONT_SELECTOR)) return;
    const pages = Array.from(layer.querySelectorAll(':scope > .tavlen-page')).map((box, i) => {
      const r = box.getBoundingClientRect();
      const g = pageGeom(i);
      return { top: r.top, left: r.left, width: r.width, height: r.height, marginTop: g.marginTop, marginBottom: g.marginBottom };
    });
    try { W.placeAnchored(state.flow, pages); } catch (e) { fault('wrap', e); /* the pictures stay where they were */ }
  }

  // The rules of the table styles the flow uses, written only when they changed.
  function installTableStyles() {
    const TS = mods.TableStyles;
    const doc = state.doc;
    if (!TS || typeof TS.css !== 'function' || !state.flow || !doc || !state.manifest) return;
    const DM = mods.DocModel;
    const kept = DM && typeof DM.tableStylesOf === 'function' ? DM.tableStylesOf(state.manifest).tableStyles : state.manifest.tableStyles;
    let css;
    try { css = TS.css(Array.isArray(kept) ? kept : [], TS.usageOf(state.flow)); } catch (e) { fault('table styles', e); /* the tables keep the rules they have */ return; }
    let el = doc.getElementById('tavlen-table-styles');
    if (css === state.tableRules && el) return;
    state.tableRules = css;
    state.tableCss = css;
    if (!el) {
      el = doc.createElement('style');
      el.id = 'tavlen-table-styles';
      el.setAttribute('data-tavlen-generated', 'table-styles');
      doc.head.appendChild(el);
    }
    el.textContent = css;
  }

  // Continuation pieces of a styled table count their banded rows on from the pieces before them.
  function markTableRows() {
    const flow = state.flow;
    if (!flow) return;
    for (const t of Array.from(flow.querySelectorAll('table[data-tavlen-row-offset]'))) t.removeAttribute('data-tavlen-row-offset');
    const TS = mods.TableStyles;
    let styles = null;
    const bandOf = (style) => {
      if (!styles) {
        styles = {};
        const DM = mods.DocModel;
        const kept = state.manifest && (DM && typeof DM.tableStylesOf === 'function' ? DM.tableStylesOf(state.manifest).tableStyles : state.manifest.tableStyles);
        if (TS && typeof TS.parse === 'function' && Array.isArray(kept)) { try { styles = TS.parse(kept) || {}; } catch (e) { /* unreadable kept styles: the tables keep their own look */ styles = {}; } }
      }
      const st = styles instanceof Map ? styles.get(style) : styles[style];
      return st && st.rowBand > 0 ? st.rowBand : 1;
    };
    const bodyRows = (t) => Array.from(t.children).filter((c) => c.tagName === 'TBODY').reduce((n, b) => n + Array.from(b.children).filter((r) => r.tagName === 'TR').length, 0);
    const describe = (el) => ({
      generated: el.hasAttribute('data-tavlen-generated'),
      style: el.tagName === 'TABLE' ? el.getAttribute('data-tavlen-table-style') : null,
      cont: el.hasAttribute('data-tavlen-cont'),
      rows: el.tagName === 'TABLE' ? bodyRows(el) : 0,
    });
    for (const t of Array.from(flow.querySelectorAll('table[data-tavlen-cont][data-tavlen-table-style]'))) {
      const style = t.getAttribute('data-tavlen-table-style');
      const before = [];
      for (let el = mods.Paginate.prevTop(t); el; el = mods.Paginate.prevTop(el)) {
        const d = describe(el);
        before.push(d);
        if (!d.generated && (d.style !== style || !d.cont)) break;
      }
      const offset = rowOffset(style, before, bandOf(style));
      if (offset > 0) t.setAttribute('data-tavlen-row-offset', String(offset));
    }
    installTableStyles();
  }

  // Each page shows the last heading that begins on an earlier page.
  function trackHeadings(gap, scanned) {
    const out = [];
    if (!state.flow) { state.headingByPage = out; return; }
    const O = mods.Outline;
    const heads = O ? (scanned || O.scan(state.flow)).map((h) => ({ el: h.el, text: O.listed(h) }))
      : mods.Paginate.tops(state.flow).filter((el) => /^H[1-6]$/.test(el.tagName)).map((el) => ({ el, text: headingText(el.textContent) }));
    const top = state.flow.getBoundingClientRect().top;
    let page = 0;
    let current = '';
    for (const h of heads) {
      if (!h.el) continue;
      let p = restingPage(h.el);
      if (p < 0) {
        if (!h.el.getClientRects().length) continue;
        p = Math.min(state.pages - 1, pageIndexAt(h.el.getBoundingClientRect().top - top, gap));
      }
      for (; page <= p; page++) out[page] = current;
      current = h.text;
    }
    for (; page < state.pages; page++) out[page] = current;
    state.headingByPage = out;
  }

  // The line numbering of the document and its sections, as the line-numbers module takes it.
  function lineNumberConfig() {
    const m = state.manifest || {};
    const M = mods.DocModel;
    const clean = (n) => (n && typeof n === 'object' ? (M && typeof M.cleanLineNumbers === 'function' ? M.cleanLineNumbers(n) : n) : null);
    const sections = {};
    let any = !!m.lineNumbers;
    for (const id of Object.keys(m.sections || {})) {
      const s = m.sections[id] || {};
      sections[id] = { lineNumbers: clean(s.lineNumbers), noLineNumbers: s.noLineNumbers === true };
      if (s.lineNumbers) any = true;
    }
    return any ? { first: clean(m.lineNumbers), sections } : null;
  }

  function drawLineNumbers(gap) {
    const TL = mods.TavlenLines;
    if (!TL || !state.doc) return;
    if (state.lineDetach) { state.lineDetach(); state.lineDetach = null; }
    const config = lineNumberConfig();
    if (!config) { TL.remove(state.doc); return; }
    const top = () => state.flow.getBoundingClientRect().top;
    TL.apply(state.doc, state.flow, config, { pageAt: (y) => pageIndexAt(y - top(), gap) });
  }

  function attachLineNumbers(gap) {
    const TL = mods.TavlenLines;
    const config = lineNumberConfig();
    if (!TL || !config || !state.doc) return null;
    const tmp = state.doc.createElement('style');
    tmp.textContent = PAGE_FIRST + ' { margin-top: 0 !important; }';
    state.doc.head.appendChild(tmp);
    let detach;
    try {
      const top = state.flow.getBoundingClientRect().top;
      detach = TL.attach(state.doc, state.flow, config, { pageAt: (y) => pageIndexAt(y - top, gap) });
    } finally { tmp.remove(); }
    return detach;
  }

  function sizeFrame(gap) {
    const frame = $('doc-frame');
    const last = state.pages - 1;
    const lastGeom = pageGeom(last);
    state.documentHeight = pageTop(last, gap) + lastGeom.height;
    frame.style.width = frameWidth() + 'px';
    Zoom.applyZoom(false);
  }

  // The caret's page, from 1.
  // The caret's top in the frame's document, or null when there is no caret in the flow.
  function caretTop() {
    const doc = state.doc;
    const win = doc && doc.defaultView;
    if (!win || !state.flow) return null;
    const sel = win.getSelection();
    if (!sel || !sel.rangeCount) return null;
    const range = sel.getRangeAt(0);
    if (!state.flow.contains(range.startContainer)) return null;
    const box = Caret.caretBox(doc, range.startContainer, range.startOffset);
    return (box ? box.top : 0) + (win.scrollY || 0);
  }

  function currentPage() {
    const y = caretTop();
    if (y === null) return 1;
    return Math.min(state.pages, Math.max(1, pageIndexAt(y, GAP) + 1));
  }

  // The view's top and bottom edges in the flow's own coordinates (through the zoom), and
  // whether the frame and view have a size at all; null without them.
  function viewEdges() {
    const scroll = $('doc-scroll');
    const frame = $('doc-frame');
    if (!scroll || !frame || !state.flow) return null;
    const fr = frame.getBoundingClientRect();
    const sr = scroll.getBoundingClientRect();
    const z = (frame.offsetWidth ? fr.width / frame.offsetWidth : 1) || 1;
    const top = state.flow.getBoundingClientRect().top;
    return { from: (sr.top - fr.top) / z - top, to: (sr.bottom - fr.top) / z - top, sized: !!(frame.offsetWidth && sr.height) };
  }

  // The page (from 1) at the view's top edge (`edge` 'from') or bottom edge ('to').
  function pageInView(edge) {
    const e = state.geom ? viewEdges() : null;
    if (!e) return 1;
    return Math.min(state.pages, Math.max(1, pageIndexAt(e[edge], GAP) + 1));
  }

  // The page the counter names: the caret's while the caret is in view; once the view is scrolled
  // away from it, the page at the middle of the view, so the counter follows the reading.
  function statusPage() {
    const V = mods.TavlenView;
    if (V && V.active && V.active()) {
      // The page or spread shown, known without reading a frame that may still be moving there.
      const caret = currentPage(), shown = V.shown() + 1;
      const first = shown - ((shown - 1) % 2);
      const on = V.mode() === 'two' ? caret === first || caret === first + 1 : caret === shown;
      return on ? caret : shown;
    }
    const e = viewEdges();
    const y = caretTop();
    const flowTop = state.flow && state.doc && state.doc.defaultView ? state.flow.getBoundingClientRect().top + (state.doc.defaultView.scrollY || 0) : 0;
    if (!e || !e.sized || (y !== null && y - flowTop >= e.from && y - flowTop <= e.to)) return currentPage();
    return Math.min(state.pages, Math.max(1, pageIndexAt((e.from + e.to) / 2 + flowTop, GAP) + 1));
  }

  function updatePageStatus() {
    if (state.geom) putText($('status-page'), 'Page ' + statusPage() + ' of ' + state.pages);
  }

  let pageStatusDue = false;
  function pageStatusSoon() {
    if (pageStatusDue) return;
    pageStatusDue = true;
    root.requestAnimationFrame(() => { pageStatusDue = false; updatePageStatus(); });
  }

  // One layout and painting pass, in the order the layout module keeps (web/layout.js); the
  // steps below are the page's own.
  function repaginate(options) {
    return layoutPipeline().run(options);
  }

  function layoutPipeline() {
    if (!state.layout) state.layout = mods.TavlenLayout.create(layoutSteps);
    return state.layout;
  }

  // The figures of the last layout, for the measures.
  function layoutStats() { return layoutPipeline().stats(); }

  const layoutSteps = {
    GAP,
    canLayOut: () => !!(state.flow && state.doc && state.geom && mods.Paginate),
    // Everything the pass reads, set up: the table styles, the sections' pages and the flow's
    // width, the furniture and the room it reserves; the edits since the last pass.
    prepare(o, gap) {
      const P = mods.Paginate;
      state.layoutGap = gap;
      if (state.layoutTimer && !o.attempt) { clearTimeout(state.layoutTimer); state.layoutTimer = null; }
      installTableStyles();
      const pages = sectionPages();
      state.sectionLayout = pages ? P.sectionLayout(pages, gap === 0) : null;
      Frame.frameStyle(state.doc, 'tavlen-section-flow', null, state.sectionLayout
        // More particular than the chrome's own width for the flow, which stands after it: that one
        // held the flow to the document's width, and a wider section's text to a narrow strip.
        ? 'html .flow { width: ' + state.sectionLayout.flowWidth + 'px !important; left: ' + state.sectionLayout.flowLeft + 'px !important; }' : '');
      Frame.settleHead(state.doc);
      installFurnitureCss();
      let reserve = furnitureReserve(pages, null);
      state.reserveKey = JSON.stringify(reserve);
      if (o.extra && o.extra.length) reserve = furnitureReserve(pages, o.extra);
      placeFirstPageTop(reserve);
      // Printing lays the flow out as one column of blocks: the print rules pair each page start
      // with the block after it. The PDF's copy keeps the wrappers while it is laid out (the copy
      // is written without them): one column of a long document's blocks is laid out whole for
      // every page the pass reads, and 3,000 pages took minutes.
      if (gap !== GAP && !o.grouped) P.ungroup(state.flow);
      const edits = takeChanges();
      refitLater(edits);
      return { pages, reserve, edits };
    },
    pass(o, gap, plan, changed) {
      const pages = plan.pages;
      const P = mods.Paginate;
      const L = mods.Live;
      const TT = mods.TavlenTabs;
      const sections = {};
      if (pages) for (const id of Object.keys(pages)) if (id) sections[id] = pages[id];
      const AS = mods.TavlenAutospace;
      if (AS && changed && changed.blocks) {
        layingOut(() => { try { const rules = autospaceRules(); for (const b of changed.blocks) if (b.isConnected) AS.apply(b, rules); } catch (e) { fault('autospace', e); /* the text stands without the gaps */ } });
      }
      if (TT && changed && changed.blocks) layingOut(() => { for (const b of changed.blocks) { try { TT.within(b); } catch (e) { fault('tabs', e); /* tabs stay as drawn */ } } });
      // Lines beside a float set on both its sides move with an edit that leaves their heights.
      const W = mods.TavlenWrap;
      if (W && typeof W.layoutBothSides === 'function' && changed && changed.blocks) {
        layingOut(() => { try { for (const b of W.layoutBothSides(state.flow)) changed.blocks.add(b); } catch (e) { fault('wrap', e); /* the lines stay as laid */ } });
      }
      return layingOut(() => P.repaginate(state.flow, state.geom, {
        gap,
        group: gap === GAP || !!o.grouped,
        changed,
        // An edit lays out the pages the view shows (and the caret's) at once, the rest in slices.
        slices: changed && !o.whole ? { until: Math.max(currentPage(), pageInView('to')) - 1, first: FIRST_SLICE_MS } : null,
        reserve: plan.reserve || undefined,
        sections,
        insets: state.sectionLayout ? state.sectionLayout.insets : null,
        // Numbers, contents and tabs are the document's own: counted, not passed over. A pass over
        // an edit names the blocks whose tabs may have moved; renumbered parts may move any.
        beforeLayout: (flow, blocks) => {
          blockMarkup.skip();
          let renumbered = true;
          if (L) { try { renumbered = L.structure(flow, state.doc) !== false; } catch (e) { fault('live', e); /* parts stay as written */ } }
          // The gaps between East Asian and Latin text come before the tabs they move.
          const AS = mods.TavlenAutospace;
          if (AS) {
            try {
              const rules = autospaceRules();
              if (blocks && !renumbered) { for (const b of blocks) if (b.isConnected) AS.apply(b, rules); } else AS.apply(flow, rules);
            } catch (e) { fault('autospace', e); /* the text stands without the gaps */ }
          }
          if (TT) {
            try {
              if (blocks && !renumbered) { for (const b of blocks) if (b.isConnected) TT.within(b); } else TT.apply(flow);
            } catch (e) { fault('tabs', e); /* tabs stay as written */ }
          }
          const W = mods.TavlenWrap;
          if (W && typeof W.layoutBothSides === 'function') {
            try { W.layoutBothSides(flow); } catch (e) { fault('wrap', e); /* the text runs down one side */ }
          }
          blockMarkup.note();
        },
        notesFor: L ? L.notesForPass(state.flow, state.doc) : undefined,
      }));
    },
    // A key's pass runs before the engine paints: the caret it moved is brought into view now,
    // in the same frame, not in a frame after the edit is painted, which paints the view twice.
    afterKeyPass: () => Caret.revealAfterKeyPass(),
    flow: () => state.flow,
    layingOut,
    dropChanges: dropLayoutChanges,
    pending: () => !!state.layoutTimer,
    turns: nextTurn,
    frames: frameTurns,
    sections: sectionPages,
    markRows: markTableRows,
    takePages(r) {
      state.pages = r.pages;
      state.pageGeoms = r.pageGeoms || null;
      state.pageSections = r.pageSections || null;
      state.pageStarts = r.startsWith;
      state.pageFirsts = r.pageFirsts || null;
      state.pageKinds = r.pageKinds || null;
      computePageInfo();
    },
    livePages() {
      const L = mods.Live;
      if (!L) return;
      const n = L.takeRecoveredNotes();
      if (n === 1) Services.toast('A note in this file had no marker in the text. Its text is kept, with a marker at the end of the document.', 'info');
      else if (n > 1) Services.toast(n + ' notes in this file had no marker in the text. Their text is kept, with markers at the end of the document.', 'info');
      try {
        mods.Paginate.wakeTouched(state.flow, () => {
          // A contents line's number stands at a tab stop: a number of other digits moves its tab.
          if (L.pages(state.flow, state.doc, pageLabelOf) && mods.TavlenTabs) mods.TavlenTabs.apply(state.flow);
        });
      } catch (e) { fault('live', e); /* numbers stay */ }
    },
    headings: () => (mods.Outline && state.flow ? mods.Outline.scan(state.flow) : null),
    trackHeadings,
    paintPages,
    placeOnPages(gap) { placeWrapped(); drawLineNumbers(gap); },
    // The reserve the next pass takes for the headers and footers that did not fit: the last
    // pass's and theirs, or null when all fit.
    shortfalls(extraBefore, pages) {
      if (!state.shortfalls || !state.shortfalls.length) return null;
      const extra = (extraBefore || []).slice();
      for (const s of state.shortfalls) {
        const info = pageInfoAt(s.index);
        const sect = info.section;
        const target = sect && pages && pages[sect] ? sect : '';
        const variant = info.first && (target !== '' || s.index === 0) ? 'first' : 'rest';
        const x = { target, variant };
        x[s.kind === 'header' ? 'top' : 'bottom'] = Math.ceil(s.need);
        extra.push(x);
      }
      return extra;
    },
    sizeFrame(gap, heads) { sizeFrame(gap); refreshOutline(heads); },
    finished(r) {
      restLater();
      putText($('status-paginate'), r.ms.toFixed(1) + ' ms');
      putProp($('status-paginate'), 'title', LAYOUT_TIME_TIP);
      updateStatus();
      dropLayoutChanges();
      if (state.cite) {
        // Opening records what the file shows; a change after that renders every citation again.
        if (state.citeOpened) { state.citeOpened = false; state.cite.recordRendered(); } else state.cite.scheduleCitations(false, false);
      }
    },
    settled() {
      if (state.afterFirstLayout) { const fn = state.afterFirstLayout; state.afterFirstLayout = null; fn(); }
    },
  };
  const layout = repaginate;

  // The word count reads the whole document: it follows once typing pauses.
  function updateStatus() {
    if (state.wordTimer) clearTimeout(state.wordTimer);
    // After a long layout many blocks are counted again: the count goes on over turns.
    const count = () => {
      state.wordTimer = 0;
      const C = mods.Commands;
      const t0 = performance.now();
      const wc = C ? C.wordCount(() => performance.now() - t0 > WORD_COUNT_SLICE) : { words: 0 };
      if (!wc) { state.wordTimer = setTimeout(count, 0); return; }
      putText($('status-words'), wordsText(wc.words));
    };
    state.wordTimer = setTimeout(count, WORD_COUNT_PAUSE);
    updatePageStatus();
  }

  // ---- pages far from the view at rest ---------------------------------------------------------------
  // In the scroll view the wrappers of blocks more than a few screens from the view are set at
  // rest once the layout and the view have settled, and wake as the view comes near them: the
  // engine then lays out, paints and reads for each key only what stands around the view.
  function viewSpan() {
    const e = viewEdges();
    if (!e || !e.sized) return null;
    return { from: e.from, to: e.to, screen: Math.max(200, e.to - e.from) };
  }

  // The page views copy the document and line numbers are read off every line of it at each
  // layout: with either, all of it stays awake.
  function allAwake() {
    const V = mods.TavlenView;
    return !!((V && V.active()) || lineNumberConfig());
  }

  function restingAllowed() {
    const P = mods.Paginate;
    return !!(P && state.flow && state.ready && state.layoutGap === GAP && P.canResume(state.flow) && !allAwake());
  }

  function restLater() {
    nextTurn.cancel(state.restTimer);
    state.restTimer = nextTurn.after(REST_PAUSE, restFar);
  }

  function restFar() {
    state.restTimer = 0;
    const P = mods.Paginate;
    if (!P || !state.flow || !state.doc) return;
    if (!restingAllowed()) {
      // Otherwise what rests stays so until the next whole layout wakes it.
      if (allAwake()) layingOut(() => P.wakeAll(state.flow));
      return;
    }
    // Not while the layout has work left or keys are coming.
    if (layoutPipeline().busy() || state.layoutTimer || performance.now() - (state.lastKeyAt || 0) < REST_PAUSE) { restLater(); return; }
    const t0 = performance.now();
    const span = viewSpan();
    if (!span) return;
    // The batch's own layout on top of a dirty one would double this turn: it waits for the next
    // turn, which finds the layout clean. Once only, so a layout dirty every turn cannot keep
    // far wrappers awake.
    if (performance.now() - t0 > REST_DIRTY_MS && !state.restWaited) { state.restWaited = true; state.restTimer = nextTurn.after(0, restFar); return; }
    state.restWaited = false;
    const sel = state.doc.getSelection();
    const range = sel && sel.rangeCount && !sel.isCollapsed ? sel.getRangeAt(0) : null;
    const keep = sel && sel.rangeCount ? [sel.anchorNode, sel.focusNode] : [];
    const r = layingOut(() => P.rest(state.flow, span.from - REST_SCREENS * span.screen, span.to + REST_SCREENS * span.screen, { keep, range, most: REST_BATCH }));
    // The next batch in a task of its own, not held together with timers that fall due with it.
    if (r.more) state.restTimer = nextTurn.after(0, restFar);
  }

  // The wrappers about to come into view wake before the engine paints them.
  function wakeNearView() {
    const P = mods.Paginate;
    if (!P || !state.flow) return;
    const span = viewSpan();
    if (span) layingOut(() => P.wakeNear(state.flow, span.from - WAKE_SCREENS * span.screen, span.to + WAKE_SCREENS * span.screen));
    restLater();
  }

  // A selection's blocks are awake: what the engine copies, styles or deletes is laid out.
  function wakeSelection() {
    const P = mods.Paginate;
    const sel = state.doc && state.doc.getSelection();
    if (!P || !state.flow || !sel || !sel.rangeCount) return;
    layingOut(() => {
      if (sel.isCollapsed) P.wakeAt(state.flow, sel.focusNode);
      else P.wakeRange(state.flow, sel.getRangeAt(0));
    });
  }

  function scrollToElement(el, where) {
    const V = mods.TavlenView;
    if (V && V.showElement(el)) return;
    const scroll = $('doc-scroll');
    const frame = $('doc-frame');
    if (!el || !scroll || !frame) return;
    const z = frame.offsetWidth ? frame.getBoundingClientRect().width / frame.offsetWidth : 1;
    const dist = frame.getBoundingClientRect().top + el.getBoundingClientRect().top * z - scroll.getBoundingClientRect().top;
    const above = where === 'middle' ? (scroll.clientHeight - el.getBoundingClientRect().height * z) / 2 : where === 'center' ? scroll.clientHeight / 3 : 40;
    scroll.scrollTo({ top: Math.max(0, scroll.scrollTop + dist - above), behavior: 'smooth' });
  }

  function refreshOutline(scanned) {
    const list = $('outline-list');
    const O = mods.Outline;
    if (!list || !state.flow || !O) return;
    O.render(list, $('outline-count'), state.flow, (h) => {
      const sel = state.doc.getSelection();
      const r = state.doc.createRange();
      r.setStart(h, 0);
      r.collapse(true);
      sel.removeAllRanges();
      sel.addRange(r);
      try { state.flow.focus({ preventScroll: true }); } catch (e) { /* a frame being replaced refuses the focus: it stays where it is */ }
      scrollToElement(h);
    }, scanned);
  }

  // ---- block ids and the layout check ---------------------------------------------------------------

  function identifyBlocks() {
    const B = mods.BlockIds;
    if (!B || !state.flow) return false;
    if (mods.Paginate) mods.Paginate.normalise(state.flow);
    let r;
    try {
      r = B.ensureIds(state.flow);
    } catch (e) {
      Services.toast('This document could not be given block identifiers: ' + message(e) + '.', 'error');
      return false;
    }
    const notice = repairNotice(r.repaired, r.droppedMerged);
    scheduleLayout();
    if (notice) { Services.toast(notice, 'info'); return true; }
    return false;
  }

  function pageStartIds() {
    const B = mods.BlockIds;
    if (!B || !state.flow) return undefined;
    if (B.repeatedId(state.flow)) return undefined;
    const first = mods.Paginate.tops(state.flow).find((el) => !el.matches('.page-gap'));
    const starts = [first].concat((state.pageStarts || []));
    const r = B.pageIndex(starts.filter(Boolean));
    return r.refused ? undefined : r.index;
  }

  async function compareLayoutStamp() {
    const LS = mods.LayoutStamp;
    if (!LS || !state.manifest || !state.manifest.layout) return;
    let now;
    try { now = await LS.stamp(state.manifest.page, { pageStarts: pageStartIds() }); } catch (e) { /* no stamp of this layout: nothing to compare */ return; }
    const diffs = LS.compare(state.manifest.layout, now) || [];
    if (!diffs.length) return;
    const el = $('status-saved');
    if (el) el.title = 'Layout differs from when it was saved: ' + diffs.map((d) => d.what + ' was ' + d.was + ', now ' + d.is).join('; ');
    Services.toast('The pages may break in different places than when this document was saved, because the fonts or settings on this computer differ. Check the layout before printing.', 'info');
  }

  // What the other regions may call.
  const Painting = Object.freeze({
    watchChanges, scheduleLayout, sectionPages, sectionSettings, frameWidth, pageGeom, pageTop, pageTopList, pageIndexAt,
    pageInfoAt, furnitureChanged, sectionPrintCss, paintPages, attachLineNumbers, currentPage,
    updatePageStatus, pageStatusSoon, repaginate, layout, layoutStats, scrollToElement, identifyBlocks, pageStartIds, compareLayoutStamp,
  });

  // ==== zoom: the zoom list, fitting the width or the page, the wheel ================================

  // How far the frame and the stage may reach past the last page while its end is out of view:
  // this room, at most twice it.
  const EXTENT_SLACK_PAGES = 2;

  // The frame's height and the stage's (the scroll extent), in the frame's own pixels. Each change
  // of either makes the engine paint the whole view again, about as long as a slice of settling
  // may take, while pages far below the view come and go. So while the document's end is out of
  // view they only grow, with room to spare, and are never shorter than the pages: the engine can
  // always scroll to any of them and the frame never scrolls within itself. They come to the
  // pages' height once the end comes near the view (`fitExtentNearEnd` on every scroll) and on any
  // change of zoom or view.
  function placeExtent(exact) {
    const height = state.documentHeight || state.geom.height;
    const z = state.effectiveZoom || 1;
    const slack = EXTENT_SLACK_PAGES * (state.geom.height + GAP);
    let extent = state.extent || 0;
    if (exact || !extent || endNearView(Math.min(extent, height), z)) extent = height;
    else if (extent < height || extent > height + 2 * slack) extent = height + slack;
    state.extent = extent;
    // The views of one page or two set the stage's height of their own.
    const frame = $('doc-frame'), stage = $('doc-stage');
    if (frame.style.height !== extent + 'px') frame.style.height = extent + 'px';
    if (stage.style.height !== extent * z + 'px') stage.style.height = extent * z + 'px';
  }

  // Whether the view is within a screen and the slack of the pages' end.
  function endNearView(end, z) {
    const scroll = $('doc-scroll');
    const stage = $('doc-stage');
    if (!scroll || !stage) return true;
    const reach = scroll.clientHeight + EXTENT_SLACK_PAGES * (state.geom.height + GAP) * z;
    return scroll.scrollTop + scroll.clientHeight + reach >= stage.offsetTop + end * z;
  }

  function fitExtentNearEnd() {
    if (!state.geom || !state.extent || state.extent === state.documentHeight) return;
    placeExtent(false);
  }

  // The view's middle against the middle of the pages, in unscaled px, and the sizes it was read
  // at: pages wider than the view (a zoom above the fit, a landscape section) stay centred on it
  // when the zoom, the frame's width or the view's width changes, rather than hanging off to the
  // right of a view scrolled to its left edge.
  let lastSideways = null;

  // The stage's width and the middle of what it shows, in screen px: a spread of two pages whose
  // second page is missing (the last page alone) is centred on the page it has.
  function sideways(scroll, stage) {
    const scaled = parseFloat(stage.style.width) || 0;
    const z = state.effectiveZoom || 1;
    const V = mods.TavlenView;
    const facing = V && V.mode && V.mode() === 'two' && V.facing ? V.facing() : null;
    const alone = !!(V && V.mode && V.mode() === 'two' && (!facing || facing.hidden));
    const centre = alone ? Math.min(scaled, Painting.frameWidth() * z) / 2 : scaled / 2;
    return { client: scroll.clientWidth, scaled, centre, z };
  }

  // `was` holds the scroll position read before anything changed: a narrower stage has the
  // engine pull the scroll in at once.
  function keepCentre(scroll, stage, was) {
    const now = sideways(scroll, stage);
    // A view not laid out yet (the editor still hidden while a file opens) says nothing.
    if (!now.client) return;
    lastSideways = now;
    const known = !!(was && was.client);
    if (known && Math.abs(now.scaled - was.scaled) < 0.5 && Math.abs(now.centre - was.centre) < 0.5 && now.client === was.client) return;
    const middle = (w) => Math.max(0, (w.client - w.scaled) / 2) + w.centre;
    // Nothing seen before: the middle of the pages.
    const off = known ? (was.left + was.client / 2 - middle(was)) / (was.z || 1) : 0;
    const left = Math.round(middle(now) + off * now.z - now.client / 2);
    scroll.scrollLeft = Math.max(0, Math.min(left, scroll.scrollWidth - now.client));
  }

  const sidewaysNow = (scroll) => (lastSideways ? Object.assign({}, lastSideways, { left: scroll.scrollLeft }) : null);

  function centreSideways() {
    const scroll = $('doc-scroll'), stage = $('doc-stage');
    if (scroll && stage && state.geom) keepCentre(scroll, stage, sidewaysNow(scroll));
  }

  // `exact` false: a layout pass sizing the pages (see `placeExtent`).
  function applyZoom(exact) {
    if (!state.geom) return;
    const scroll = $('doc-scroll');
    const was = sidewaysNow(scroll);
    const width = Painting.frameWidth();
    const V = mods.TavlenView;
    const across = V && V.mode() === 'two' ? 2 : 1;
    const avail = (scroll.clientWidth - 56 - (across - 1) * 24) / across;
    let z = state.zoom;
    const clamp = (v) => Math.max(ZOOM_MIN, Math.min(ZOOM_MAX, v));
    if (state.fitWidth) z = clamp(avail / width);
    else if (state.fitPage) z = clamp(Math.min(avail / width, (scroll.clientHeight - 32) / state.geom.height));
    else if (state.paneFit && $('editor').classList.contains('has-cite-sidebar') && avail > 0 && width * z > avail) z = Math.max(ZOOM_MIN, avail / width);
    const before = state.effectiveZoom || 1;
    const kept = scroll.scrollTop / before;
    state.effectiveZoom = z;
    const frame = $('doc-frame');
    frame.style.transform = 'scale(' + z + ')';
    const stage = $('doc-stage');
    stage.style.width = width * z + 'px';
    placeExtent(exact !== false || Math.abs(z - before) > 0.000001 || (V && V.active && V.active()));
    if (Math.abs(z - before) > 0.000001) scroll.scrollTop = kept * z;
    const pct = Math.round(z * 100);
    const slider = $('zoom-slider');
    if (slider && slider.value !== String(pct)) slider.value = String(pct);
    putText($('zoom-label'), pct + '%');
    const list = $('zoom-select');
    const listed = state.fitWidth ? 'fit' : state.fitPage ? 'page' : String(z);
    if (list) showInList(list, listed, pct);
    if (V) { try { V.afterZoom(); } catch (e) { fault('view', e); /* the view keeps its place */ } }
    keepCentre(scroll, stage, was);
    paintCommentMarks();
  }

  // A zoom the list does not offer (120%, the 54% a spread was fitted at) is shown in it as its
  // percentage, on an entry of its own that the open list does not show: with no entry the box
  // went blank.
  function showInList(list, listed, pct) {
    let other = list.querySelector('option[data-zoom-other]');
    const offered = Array.from(list.options).some((o) => o !== other && o.value === listed);
    if (offered) {
      if (other) other.remove();
    } else {
      if (!other) {
        other = document.createElement('option');
        other.setAttribute('data-zoom-other', '');
        other.hidden = true;
        // Where a native popup lists hidden entries anyway, it cannot be chosen there.
        other.disabled = true;
        list.appendChild(other);
      }
      other.value = listed;
      other.textContent = pct + '%';
    }
    if (list.value !== listed) list.value = listed;
  }

  // Two pages opens on the whole spread: the person's zoom where the spread fits at it, else the
  // zoom that fits it; leaving Two pages goes back to the zoom it came down from, unless the
  // person chose another meanwhile.
  function fitSpread() {
    const scroll = $('doc-scroll');
    if (!state.geom || state.fitPage || !scroll || !scroll.clientWidth) { applyZoom(); return; }
    const width = Painting.frameWidth();
    const across = (scroll.clientWidth - 56 - 24) / 2 / width;
    const fit = Math.min(across, (scroll.clientHeight - 32) / state.geom.height);
    const z = state.fitWidth ? across : state.zoom;
    if (!(fit > 0) || z <= fit + 0.000001) { applyZoom(); return; }
    const before = state.fitWidth ? 'fit' : state.zoom;
    setZoom(Math.max(ZOOM_MIN, Math.floor(fit * 100) / 100));
    state.spreadFit = { before, fitted: state.zoom };
  }

  function leaveSpread() {
    const fit = state.spreadFit;
    state.spreadFit = null;
    if (fit && !state.fitWidth && !state.fitPage && state.zoom === fit.fitted) setZoom(fit.before);
    else applyZoom();
  }

  function setZoom(z) {
    state.paneFit = false;
    state.fitWidth = z === 'fit';
    state.fitPage = z === 'page';
    if (typeof z === 'number' && isFinite(z)) state.zoom = Math.max(ZOOM_MIN, Math.min(ZOOM_MAX, z));
    applyZoom();
  }

  function framePoint(e) {
    const frame = $('doc-frame');
    const r = frame.getBoundingClientRect();
    const z = state.effectiveZoom || state.zoom || 1;
    return { clientX: r.left + e.clientX * z, clientY: r.top + e.clientY * z };
  }

  function watchFrameWheel(idoc) {
    const W = mods.QueltWheelZoom;
    if (!W) return;
    if (!state.wheelZoom) {
      state.wheelZoom = W.attach({
        get: () => state.effectiveZoom || state.zoom,
        set: (v) => setZoom(v),
        min: ZOOM_MIN, max: ZOOM_MAX,
        scroller: () => $('doc-scroll'),
        enabled: () => !document.querySelector('.modal:not(.hidden), dialog[open]'),
        target: document,
      });
    }
    if (state.wheelDoc && state.wheelDoc !== idoc) state.wheelZoom.remove(state.wheelDoc);
    state.wheelDoc = idoc;
    if (idoc) state.wheelZoom.add(idoc, framePoint);
  }

  // What the other regions may call.
  const Zoom = Object.freeze({
    applyZoom, setZoom, fitSpread, leaveSpread, watchFrameWheel, fitExtentNearEnd, centreSideways,
  });

  // ==== editing: input, paste, drop, copy, keys, find and replace, the format painter ================

  function formLocked() { return !!(state.manifest && state.formLocked); }

  // Runs `fn` as one step of undo named `label`: the document before it is recorded, the change
  // is made, the document is marked unsaved, a layout scheduled and the ribbon brought up to date.
  function runEdit(label, fn, args) {
    if (!state.ready) return undefined;
    if (formLocked()) { Services.toast('This form is locked. Only its fields can be filled in.'); return undefined; }
    if (state.history) state.history.commit(label);
    try { state.doc.defaultView.focus(); } catch (e) { /* a frame being replaced refuses the focus: it stays where it is */ }
    try { state.flow.focus({ preventScroll: true }); } catch (e) { /* a frame being replaced refuses the focus: it stays where it is */ }
    let out;
    try { joinCutBlocks(); out = fn.apply(null, args || []); } finally {
      if (state.history) state.history.settle();
      Services.markDirty(true);
      Painting.scheduleLayout();
      Ribbon.syncRibbonState();
    }
    return out;
  }

  // A command works on whole blocks: every block the selection reaches that is cut at a page end
  // is made whole first, and the pass after the edit cuts it again. Otherwise a style, an
  // alignment, a list or a table command would reach only the piece on one page, and be lost
  // when the pieces are joined, or make two blocks of one.
  function joinCutBlocks() {
    const P = mods.Paginate;
    const sel = state.doc && state.doc.getSelection();
    if (!P || !P.joinPieces || !sel || !sel.rangeCount) return;
    const r = sel.getRangeAt(0);
    const flow = state.flow;
    if (!flow.contains(r.startContainer) && r.startContainer !== flow) return;
    // Ends on the flow or a wrapper rather than in a block: from the first block, to the last.
    const first = P.topOf(flow, r.startContainer) || P.firstTop(flow);
    const last = r.collapsed ? first : P.topOf(flow, r.endContainer);
    // Each cut block by its first piece, once.
    const heads = new Set();
    for (let n = first; n; n = P.nextTop(n)) {
      if (n.nodeType === 1 && !n.hasAttribute('data-tavlen-generated') && (n.hasAttribute('data-tavlen-cut') || n.getAttribute('data-tavlen-cont') === '1')) heads.add(P.headOf(flow, n));
      if (n === last) break;
    }
    heads.delete(null);
    if (!heads.size) return;
    const caret = P.saveCaret(flow, true, true);
    for (const head of heads) P.joinPieces(flow, head);
    P.restoreCaret(flow, caret);
  }

  // The editor's wrapper: a handler that makes an action one step of undo.
  function edit(label, fn) { return (...args) => runEdit(label, fn, args); }

  // Enter in a paragraph copies its attributes; two neighbours with the same kept frame would
  // be one frame in Word, so the new half gives up its frame.
  function dropRepeatedFrame() {
    const C = mods.Commands;
    const block = C ? C.selectedBlocks()[0] : null;
    const sel = state.doc.getSelection();
    let item = block;
    if (sel && sel.rangeCount) {
      const n = sel.getRangeAt(0).startContainer;
      const li = (n.nodeType === 1 ? n : n.parentElement).closest('li');
      if (li && state.flow.contains(li)) item = li;
    }
    const prev = item && item.previousElementSibling;
    if (!item || !prev || prev.tagName !== item.tagName) return;
    const kept = item.getAttribute('data-tavlen-kept') || '';
    if (!kept || kept !== (prev.getAttribute('data-tavlen-kept') || '') || !/(^|;)framePr=/.test(kept)) return;
    const without = (v) => v.split(';').filter((t) => !/^framePr=/.test(t)).join(';');
    const target = !prev.textContent.trim() && item.textContent.trim() ? prev : item;
    const rest = without(kept);
    if (rest) target.setAttribute('data-tavlen-kept', rest); else target.removeAttribute('data-tavlen-kept');
  }

  // The engine's own join of two blocks leaves the styles it copied on the moved text.
  function dropJoinStyles() {
    const C = mods.Commands;
    const P = mods.Paginate;
    const sel = state.doc.getSelection();
    if (!C || !P || !sel || !sel.rangeCount) return;
    const block = P.topOf(state.flow, sel.getRangeAt(0).startContainer);
    if (block) C.dropInheritedStyles(block);
  }

  // Spaces the engine typed as no-break spaces, made plain once the next word stands after them.
  const TEXT_BLOCK = 'p, li, td, th, h1, h2, h3, h4, h5, h6, pre, blockquote, dd, dt, figcaption, caption';
  let spacesTyped = null;
  const spaceBlockOf = (n) => {
    const el = n.nodeType === 1 ? n : n.parentElement;
    const b = el && el.closest(TEXT_BLOCK);
    return b && state.flow.contains(b) ? b : null;
  };
  function typedSpacesWatch() {
    const C = mods.Commands;
    if (!spacesTyped && C && C.typedSpaces) spacesTyped = C.typedSpaces();
    return spacesTyped;
  }
  // Before an edit that takes text away: what stands on either side of it.
  function aimTypedSpaces(e) {
    const spaces = typedSpacesWatch();
    if (!spaces) return;
    const sel = state.doc.getSelection();
    let r = null;
    if (/^delete/.test(e.inputType) || /^insert(Text|ReplacementText)$/.test(e.inputType)) {
      const t = typeof e.getTargetRanges === 'function' ? e.getTargetRanges() : [];
      r = t.length && !t[0].collapsed ? t[0] : sel && sel.rangeCount && !sel.isCollapsed ? sel.getRangeAt(0) : null;
    }
    if (r) spaces.aim(r, spaceBlockOf); else spaces.aim(null);
  }
  function settleTypedSpaces(e) {
    const spaces = typedSpacesWatch();
    if (!spaces) return;
    const sel = state.doc.getSelection();
    if (!e || e.inputType !== 'insertText') spaces.forget();
    else if (e.data && sel && sel.rangeCount && sel.isCollapsed) spaces.note(sel.focusNode, sel.focusOffset, e.data);
    if (sel && sel.rangeCount) spaces.seam(sel.focusNode, spaceBlockOf); else spaces.aim(null);
    spaces.settle(spaceBlockOf);
  }

  // Enter in an empty last list item ends the list, and the engine makes the paragraph after it a
  // bare div: it becomes a body paragraph, as any other new paragraph is.
  function bodyAfterList() {
    const sel = state.doc.getSelection();
    if (!sel || !sel.rangeCount || !sel.isCollapsed) return;
    const r = sel.getRangeAt(0);
    const at = r.startContainer.nodeType === 1 ? r.startContainer : r.startContainer.parentElement;
    const div = at && at.closest('div');
    const prev = div && div.previousElementSibling;
    if (!div || !state.flow.contains(div) || div.attributes.length || !prev || !/^(UL|OL)$/.test(prev.tagName)) return;
    const p = state.doc.createElement('p');
    p.className = 's-body';
    const node = r.startContainer === div ? p : r.startContainer;
    const offset = r.startOffset;
    while (div.firstChild) p.appendChild(div.firstChild);
    div.replaceWith(p);
    // Moving the nodes took the caret out of them.
    try { sel.collapse(node, offset); } catch (err) { /* an offset the node no longer has is refused: the caret stays where the engine put it */ }
  }

  function onInput(e) {
    if (!state.ready) return;
    if (e && e.inputType === 'insertParagraph') { dropRepeatedFrame(); bodyAfterList(); }
    if (e && state.inputJoins) { state.inputJoins = false; dropJoinStyles(); }
    if (state.tracking) { try { Review.trackAfterInput(e); } catch (err) { fault('track', err); /* typing stays as typed */ } }
    settleTypedSpaces(e);
    if (state.history) {
      if (e && state.selectionDeleted === e.inputType) state.history.settle(); else state.history.typed();
      state.selectionDeleted = null;
    }
    Services.markDirty(true);
    Painting.scheduleLayout();
  }

  // Outside markup rebuilt in the editor's own vocabulary, as a fragment of the frame's document,
  // with what was left out counted.
  function sanitisePaste(html) {
    const P = mods.Paste;
    if (P && typeof P.sanitise === 'function') return P.sanitise(html, state.doc);
    const S = mods.DocSanitise;
    const out = { fragment: state.doc.createDocumentFragment(), remoteImages: 0, localImages: 0, refused: 0, unsafeLinks: 0, droppedKeys: 0, title: '' };
    if (!S) return out;
    const clean = S.cleanFragment(html, Opening.vocabulary());
    out.refused = clean.removed.reduce((n, r) => n + r.count, 0);
    for (const r of clean.removed) if (r.item === 'attribute href that runs code' || r.item === 'link address') out.unsafeLinks += r.count;
    const t = state.doc.createElement('template');
    t.innerHTML = clean.html;
    const body = t.content;
    for (const img of Array.from(body.querySelectorAll('img'))) {
      const src = (img.getAttribute('src') || '').trim();
      if (/^(data|blob):/i.test(src)) continue;
      if (/^(https?:)?\/\//i.test(src)) out.remoteImages++; else out.localImages++;
      img.remove();
    }
    for (const a of Array.from(body.querySelectorAll('[href]'))) {
      if (linkAllowed(a.getAttribute('href'))) continue;
      a.removeAttribute('href');
      out.unsafeLinks++;
    }
    for (const g of Array.from(body.querySelectorAll('[data-tavlen-generated]'))) g.remove();
    const marks = ['data-tavlen-cont'].concat(mods.Paginate ? mods.Paginate.CUT_MARKS : []);
    for (const el of Array.from(body.querySelectorAll(marks.map((a) => '[' + a + ']').join(',')))) {
      for (const a of marks) el.removeAttribute(a);
    }
    // Loose inline content becomes a body paragraph, so the fragment is made of blocks.
    const BLOCKS = /^(P|H[1-6]|UL|OL|TABLE|BLOCKQUOTE|PRE|DIV|FIGURE|HR|NAV|SECTION|DETAILS)$/;
    let run = null;
    for (const n of Array.from(body.childNodes)) {
      if (n.nodeType === 1 && BLOCKS.test(n.tagName)) { run = null; out.fragment.appendChild(state.doc.importNode(n, true)); continue; }
      if (n.nodeType === 3 && !n.data.trim() && !run) continue;
      if (n.nodeType !== 1 && n.nodeType !== 3) continue;
      if (!run) { run = state.doc.createElement('p'); run.className = 's-body'; out.fragment.appendChild(run); }
      run.appendChild(state.doc.importNode(n, true));
    }
    for (const p of Array.from(out.fragment.children)) if (p.tagName === 'P' && !p.className) p.className = 's-body';
    return out;
  }

  function lastContentBlock() {
    const P = mods.Paginate;
    let last = P.lastTop(state.flow);
    while (last && last.hasAttribute('data-tavlen-generated')) last = P.prevTop(last);
    return last;
  }

  // Blocks from outside go in where the caret is, as typed text would: a selection goes first
  // (while changes are tracked it is marked deleted instead, and the caret stands after it), and
  // a paragraph the caret stands inside is split there, the blocks going in between its halves.
  // At a block's very start they go before it, at its end after it; beside a list, a table or
  // any block that is not a plain paragraph they go after it. In a table cell the same holds for
  // the cell's own paragraphs, so paragraphs pasted there stay in the cell.
  function insertBlocksAtCaret(nodes) {
    const C = mods.Commands;
    const sel = state.doc.getSelection();
    const inFlow = !!sel && sel.rangeCount > 0 && state.flow.contains(sel.getRangeAt(0).startContainer);
    const cut = [];
    if (inFlow) {
      joinCutBlocks();
      // While changes are tracked the paste has marked the selection deleted already.
      if (!sel.isCollapsed && !state.tracking) {
        const r = sel.getRangeAt(0);
        for (const end of [r.startContainer, r.endContainer]) { const b = spaceBlockOf(end); if (b && SPLITTABLE.test(b.tagName)) cut.push(b); }
        // The caret stays where the selection began: a range over more than one block collapses
        // to the level of the blocks, between them.
        const from = [r.startContainer, r.startOffset];
        r.deleteContents();
        const len = from[0].nodeType === 3 ? from[0].data.length : from[0].childNodes.length;
        if (from[0].isConnected) r.setStart(from[0], Math.min(from[1], len));
        r.collapse(true);
        sel.removeAllRanges();
        sel.addRange(r);
      }
    }
    const blocks = C ? C.selectedBlocks() : [];
    let after = blocks.length ? blocks[blocks.length - 1] : lastContentBlock();
    let before = null;
    const inCell = inFlow && sel.isCollapsed ? cellBlockAt(sel, nodes) : null;
    const block = inCell ? inCell.block : inFlow && blocks.length === 1 ? blocks[0] : null;
    if (inCell) after = block;
    if (block && SPLITTABLE.test(block.tagName) && !block.closest('li') && block.getAttribute('contenteditable') !== 'false') {
      const r = sel.getRangeAt(0);
      const side = (from) => {
        const x = state.doc.createRange();
        if (from) { x.setStart(r.startContainer, r.startOffset); x.setEnd(block, block.childNodes.length); } else { x.setStart(block, 0); x.setEnd(r.startContainer, r.startOffset); }
        return x.toString().length > 0 || !!x.cloneContents().querySelector(SOLID);
      };
      const ahead = side(false), behind = side(true);
      if (ahead && behind) { splitAt(block, r); after = block; }
      else if (!ahead) { before = block; after = null; }
    }
    let last = null;
    for (const n of nodes) {
      if (before) before.before(n);
      else if (after) after.after(n);
      else state.flow.appendChild(n);
      if (!before) after = n;
      last = n;
    }
    if (inCell && inCell.placeholder && last) inCell.block.remove();
    // The halves the selection left keep a space at their cut as one that shows.
    const spaces = typedSpacesWatch();
    if (spaces) for (const b of cut) if (b.isConnected) spaces.edges(b);
    if (last) Caret.setCaretEnd(last);
    return last;
  }

  // Blocks a table cell holds as its own: with two or more of them (or a list) the cell is saved
  // as blocks; a single paragraph or heading there would be saved as the cell's one line.
  const CELL_BLOCKS = /^(P|H[1-6]|BLOCKQUOTE|PRE|UL|OL)$/;
  const CELL_KIDS = /^(P|DIV|H[1-6]|BLOCKQUOTE|PRE|UL|OL|TABLE|HR|NAV|SECTION|FIGURE|DETAILS)$/;

  // With the caret in a table cell, the block of the cell that pasted blocks go beside: the
  // cell's paragraph the caret is in, or the cell's loose text (a new cell holds its text
  // without a paragraph) made into a body paragraph first. `placeholder`: that paragraph is
  // only the empty cell's line, to go once the blocks are in.
  function cellBlockAt(sel, nodes) {
    if (!(nodes.length > 1 || (nodes.length === 1 && /^(UL|OL)$/.test(nodes[0].tagName)))) return null;
    if (!nodes.every((n) => n.nodeType === 1 && CELL_BLOCKS.test(n.tagName))) return null;
    const r = sel.getRangeAt(0);
    const node = r.startContainer;
    const el = node.nodeType === 1 ? node : node.parentElement;
    const cell = el && el.closest('td, th');
    if (!cell || !state.flow.contains(cell) || cell.closest('[data-tavlen-generated]') || !cell.isContentEditable) return null;
    const isKid = (n) => !!n && n.nodeType === 1 && CELL_KIDS.test(n.tagName);
    let kid;
    if (node === cell) {
      kid = cell.childNodes[r.startOffset] || null;
      if (!kid || isKid(kid)) {
        const prev = kid ? kid.previousSibling : cell.lastChild;
        if (!kid && !prev) {
          const p = state.doc.createElement('p');
          p.className = 's-body';
          cell.appendChild(p);
          return { block: p, placeholder: true };
        }
        if (!prev || isKid(prev)) return { block: kid || prev };
        kid = prev;
      }
    } else {
      kid = node;
      while (kid.parentNode !== cell) kid = kid.parentNode;
      if (isKid(kid)) return { block: kid };
    }
    // The run of loose nodes around the caret becomes a paragraph, the caret where it was.
    let first = kid, lastLoose = kid;
    while (first.previousSibling && !isKid(first.previousSibling)) first = first.previousSibling;
    while (lastLoose.nextSibling && !isKid(lastLoose.nextSibling)) lastLoose = lastLoose.nextSibling;
    const at = node === cell ? null : [node, r.startOffset];
    const index = node === cell ? r.startOffset - Array.prototype.indexOf.call(cell.childNodes, first) : 0;
    const p = state.doc.createElement('p');
    p.className = 's-body';
    first.before(p);
    for (let n = first; n;) { const next = n === lastLoose ? null : n.nextSibling; p.appendChild(n); n = next; }
    const placeholder = !p.textContent.trim() && !p.querySelector(SOLID);
    const caret = state.doc.createRange();
    if (at) caret.setStart(at[0], at[1]); else caret.setStart(p, Math.max(0, Math.min(index, p.childNodes.length)));
    caret.collapse(true);
    sel.removeAllRanges();
    sel.addRange(caret);
    return { block: p, placeholder };
  }

  function insertPlainText(text) {
    const pieces = String(text).replace(/\r\n?/g, '\n').split(/\n{2,}/);
    if (pieces.length === 1) {
      // A single line feed is a line break inside the block: left to the engine's typing it
      // would split the block and give both halves the same identifier.
      const lines = pieces[0].split('\n');
      lines.forEach((line, i) => {
        if (i) state.doc.execCommand('insertLineBreak');
        if (line) state.doc.execCommand('insertText', false, line);
      });
      return;
    }
    const nodes = pieces.map((piece) => {
      const p = state.doc.createElement('p');
      p.className = 's-body';
      p.textContent = piece.trim();
      if (!p.textContent) p.appendChild(state.doc.createElement('br'));
      return p;
    });
    if (state.tracking) {
      const fragment = state.doc.createDocumentFragment();
      for (const n of nodes) fragment.appendChild(n);
      try { Review.trackPasted(fragment); } catch (e) { fault('track', e); /* pasted untracked */ }
    }
    insertBlocksAtCaret(nodes);
  }

  function insertFragment(fragment) {
    if (state.tracking) { try { Review.trackPasted(fragment); } catch (e) { fault('track', e); /* pasted untracked */ } }
    const B = mods.BlockIds;
    const tops = Array.from(fragment.children);
    for (const el of tops) {
      if (B && typeof B.freshen === 'function') B.freshen(el);
      else { el.removeAttribute('data-block-id'); el.removeAttribute('data-merged-ids'); }
    }
    const sel = state.doc.getSelection();
    if (tops.length === 1 && fragment.childNodes.length === 1 && tops[0].tagName === 'P' && tops[0].className === 's-body' && !tops[0].hasAttribute('style') && sel.rangeCount) {
      const r = sel.getRangeAt(0);
      r.deleteContents();
      const inner = state.doc.createDocumentFragment();
      while (tops[0].firstChild) inner.appendChild(tops[0].firstChild);
      const lastNode = inner.lastChild;
      r.insertNode(inner);
      if (lastNode) { const nr = state.doc.createRange(); nr.setStartAfter(lastNode); nr.collapse(true); sel.removeAllRanges(); sel.addRange(nr); }
      // A space typed last as a no-break one now has the pasted words after it.
      if (spacesTyped) spacesTyped.settle(spaceBlockOf);
      return;
    }
    insertBlocksAtCaret(tops);
  }

  // The one road by which outside content enters the document.
  function insertFromClipboard(data) {
    const html = data.getData('text/html');
    const plain = data.getData('text/plain');
    const asPlain = state.pastePlain;
    state.pastePlain = false;
    if (!html || asPlain) {
      if (!plain) return false;
      insertPlainText(plain);
      return true;
    }
    const s = sanitisePaste(html);
    if (!s.fragment.childNodes.length) {
      if (!plain) return false;
      insertPlainText(plain);
      return true;
    }
    const left = ' left out: they live on somebody else\'s server, and a document has to stand on its own.';
    if (s.remoteImages) Services.toast(countSentence(s.remoteImages, ' picture was', ' pictures were', left), 'info');
    if (s.localImages) Services.toast(countSentence(s.localImages, ' picture was', ' pictures were', ' left out: they point at files on the computer they came from, which this document cannot carry.'), 'info');
    const links = (s.unsafeLinks || 0) + (s.droppedLinks || 0);
    if (links) Services.toast(countSentence(links, ' link address was', ' link addresses were', ' left out: only web, mail and in-document addresses are kept.'), 'info');
    insertFragment(s.fragment);
    return true;
  }

  async function picturesFrom(data) {
    const CI = mods.ClipboardImages;
    if (!CI) return false;
    let pics = [];
    try { pics = await CI.imagesFrom(data); } catch (e) { /* unreadable pictures: the paste goes on with the markup */ pics = []; }
    if (!pics || !pics.length) return false;
    Menus.insertPictures(pics);
    return true;
  }

  function hasPictureFiles(data) {
    const CI = mods.ClipboardImages;
    return !!CI && CI.hasImages(data);
  }

  function pasteFrom(data, step) {
    if (state.history) state.history.commit(step);
    let put = false;
    try { put = insertFromClipboard(data); } finally { if (state.history) state.history.settle(); }
    if (put) { Services.markDirty(true); Painting.scheduleLayout(); Ribbon.syncRibbonState(); }
    return put;
  }

  function onPaste(e) {
    const data = e.clipboardData;
    if (!data) return;
    e.preventDefault();
    if (!state.ready) return;
    if (hasPictureFiles(data)) {
      const rest = transferText(data);
      picturesFrom(data).then((done) => { if (!done) pasteFrom(rest, 'paste'); });
      return;
    }
    pasteFrom(data, 'paste');
  }

  function onDrop(e) {
    const data = e.dataTransfer;
    if (state.internalDrag) {
      if (state.history) state.history.commit('move');
      setTimeout(() => {
        state.allowRawInput = false;
        state.internalDrag = false;
        if (state.history) state.history.settle();
        Services.markDirty(true);
        Painting.scheduleLayout();
      }, 0);
      return;
    }
    e.preventDefault();
    if (!data || !state.ready) return;
    const doc = state.doc;
    const at = doc.caretRangeFromPoint ? doc.caretRangeFromPoint(e.clientX, e.clientY) : null;
    const dropText = (transfer) => {
      // The caret goes where the drop landed before anything is read into it.
      if (at && state.flow.contains(at.startContainer)) { const sel = doc.getSelection(); sel.removeAllRanges(); sel.addRange(at); }
      if (!pasteFrom(transfer, 'drop')) Services.toast('Nothing was dropped that could be read.');
    };
    if (hasPictureFiles(data)) {
      const rest = transferText(data);
      picturesFrom(data).then((done) => { if (!done) dropText(rest); });
      return;
    }
    dropText(data);
  }

  const RAW_INPUTS = new Set(['insertFromDrop', 'insertFromPaste', 'insertFromPasteAsQuotation', 'insertHTML']);

  function hiddenAncestor(node) {
    const el = node && (node.nodeType === 1 ? node : node.parentElement);
    return el && el.closest ? el.closest('[data-tavlen-hidden]') : null;
  }

  function onCopy(e, cut) {
    const sel = state.doc.getSelection();
    if (!sel || sel.isCollapsed || !e.clipboardData) return;
    // The engine writes the plain text from what is laid out.
    wakeSelection();
    const ranges = [];
    for (let i = 0; i < sel.rangeCount; i++) ranges.push(sel.getRangeAt(i));
    const capsAt = (n) => { const el = n.nodeType === 1 ? n : n.parentElement; return el && el.closest && el.closest('[data-tavlen-caps],[data-tavlen-smallcaps]'); };
    const copies = ranges.map((r) => r.cloneContents());
    const special = copies.some((f) => f.querySelector('[data-tavlen-hidden],[data-tavlen-caps],[data-tavlen-smallcaps]')) || ranges.some((r) => capsAt(r.startContainer));
    if (!special) return;
    const box = state.doc.createElement('div');
    for (const f of copies) box.appendChild(f);
    for (const h of Array.from(box.querySelectorAll('[data-tavlen-hidden]'))) h.remove();
    if (mods.Paginate) mods.Paginate.ungroup(box);
    let text = '';
    state.flow.setAttribute('data-tavlen-copying', '1');
    try { text = sel.toString(); } finally { state.flow.removeAttribute('data-tavlen-copying'); }
    e.clipboardData.setData('text/html', box.innerHTML);
    e.clipboardData.setData('text/plain', text);
    e.preventDefault();
    if (cut) runEdit('cut', () => { for (const r of ranges) r.deleteContents(); });
  }

  // After an edit a key made itself: the history reads the result once it is painted, the
  // layout comes in this turn and the ribbon after the paint.
  function keyEditDone() {
    if (state.history) state.history.settle();
    Services.markDirty(true);
    Painting.scheduleLayout();
    Ribbon.scheduleRibbonSync();
  }

  // Enter in a paragraph, a heading of level 1 to 3 or a quote splits it into the editor's own
  // markup instead of the engine's classless div.
  function splitBlock(e) {
    const C = mods.Commands;
    const sel = state.doc.getSelection();
    if (!C || !sel.rangeCount || !sel.isCollapsed) return false;
    const block = C.selectedBlocks()[0];
    if (!block || !SPLITTABLE.test(block.tagName) || block.closest('li')) return false;
    if (block.getAttribute('contenteditable') === 'false') return false;
    e.preventDefault();
    if (state.history) state.history.commit('paragraph');
    const next = splitAt(block, sel.getRangeAt(0));
    Caret.setCaret(next, 0);
    keyEditDone();
    return true;
  }

  const SPLITTABLE = /^(P|H1|H2|H3|BLOCKQUOTE)$/;
  // What a piece of a block shows besides its text.
  const SOLID = 'img, svg, math, video, iframe, canvas, object, embed';

  // Splits `block` where `r` begins, as Enter does, and answers the new second half: a title's
  // or a heading's second half is a body paragraph, anything else keeps the block's kind and
  // its own formatting; an empty half keeps a visible line. Enter at the very start pushes the
  // line down: a heading's text stays a heading, under an empty one.
  function splitAt(block, r) {
    const doc = state.doc;
    const tail = doc.createRange();
    tail.setStart(r.startContainer, r.startOffset);
    tail.setEnd(block, block.childNodes.length);
    const taken = tail.extractContents();
    const atStart = !block.textContent.length && !!taken.textContent.length;
    const heading = /^H[1-3]$/.test(block.tagName);
    const plainKind = !atStart && (block.classList.contains('s-title') || block.classList.contains('s-subtitle') || heading);
    const next = doc.createElement(plainKind ? 'p' : block.tagName.toLowerCase());
    if (block.classList.contains('s-body') || plainKind) next.className = 's-body';
    else if (block.getAttribute('class')) next.setAttribute('class', block.getAttribute('class'));
    if (!plainKind) carryFormat(block, next, atStart);
    next.appendChild(taken);
    const visible = (el) => el.textContent.length || el.querySelector('br, ' + SOLID);
    if (!visible(next)) { next.textContent = ''; next.appendChild(doc.createElement('br')); }
    if (!visible(block)) block.appendChild(doc.createElement('br'));
    block.after(next);
    const spaces = typedSpacesWatch();
    if (spaces) { spaces.edges(block); spaces.edges(next); }
    const B = mods.BlockIds;
    if (B && typeof B.split === 'function') { try { B.split(block, next, { identityGoesToSecond: !block.textContent.length }); } catch (err) { fault('block ids', err); /* ids are repaired on the next save */ } }
    return next;
  }

  // What a paragraph's own formatting carries on to the one Enter makes after it, as a Word
  // paragraph's does: indents, alignment, spacing, tabs, direction and the properties kept for
  // Word. Not its identity, nor a break before it, nor a frame twice (two neighbours with one
  // frame are one frame in Word): the frame stays with the text, so Enter at the very start
  // (`atStart`) hands it to the new block and takes it from the empty one.
  const CARRIED = ['style', 'dir', 'lang', 'data-tavlen-tabs', 'data-keep-together', 'data-keep-with-next', 'data-tavlen-no-line-number', 'data-tavlen-kept'];
  function carryFormat(from, to, atStart) {
    const set = (el, name, v) => { if (v) el.setAttribute(name, v); else el.removeAttribute(name); };
    for (const name of CARRIED) {
      let v = from.getAttribute(name);
      if (v === null) continue;
      if (name === 'data-tavlen-kept') {
        const unframed = v.split(';').filter((t) => !/^\s*framePr=/.test(t)).join(';');
        if (atStart) set(from, name, unframed); else v = unframed;
      }
      if (name === 'style') {
        to.setAttribute('style', v);
        // Nor what a view puts on the block while it shows (line numbers place it).
        for (const prop of ['break-before', 'page-break-before', 'position']) to.style.removeProperty(prop);
        v = to.getAttribute('style') || '';
      }
      set(to, name, v);
    }
  }

  const MERGEABLE = /^(P|H[1-6]|BLOCKQUOTE)$/;

  // Backspace at the very start of a block joins it to the block before; the one before survives.
  function mergeBack(e) {
    const C = mods.Commands;
    const B = mods.BlockIds;
    const sel = state.doc.getSelection();
    if (!C || !B || !sel.rangeCount || !sel.isCollapsed) return false;
    const blocks = C.selectedBlocks();
    if (blocks.length !== 1) return false;
    const block = blocks[0];
    const r = sel.getRangeAt(0);
    if (r.startOffset !== 0) return false;
    const c = r.startContainer;
    const first = block.firstChild;
    if (!(c === block || c === first || (first && c === first.firstChild))) return false;
    const P = mods.Paginate;
    const top = P.isTop(state.flow, block);
    const before = (el) => (top ? P.prevTop(el) : el.previousElementSibling);
    let prev = before(block);
    while (prev && prev.hasAttribute('data-tavlen-generated')) prev = before(prev);
    // A page break before the block goes by itself: the engine's own deletion of a
    // non-editable block reads the document from its start (a tenth of a second in a long one).
    if (top && prev && prev.matches('.s-pagebreak[data-page-break]:not(.s-sectionbreak)') && P.isTop(state.flow, prev)) {
      e.preventDefault();
      if (state.history) state.history.commit('delete page break');
      prev.remove();
      keyEditDone();
      return true;
    }
    const ordinary = (el) => el && MERGEABLE.test(el.tagName) && !el.closest('li, table') && (typeof B.isContent !== 'function' || B.isContent(el));
    // After a table the block is not joined into the table's last cell, as the engine would join
    // it: the caret goes to the end of that cell, and an empty paragraph there goes with it,
    // unless the document ends with it.
    if (top && prev && prev.tagName === 'TABLE' && P.isTop(state.flow, prev) && ordinary(block)) {
      e.preventDefault();
      const cells = prev.querySelectorAll('td, th');
      let next = P.nextTop(block);
      while (next && next.hasAttribute('data-tavlen-generated')) next = P.nextTop(next);
      const empty = !block.textContent.length && !block.querySelector(SOLID);
      const gone = empty && !!next;
      if (gone) {
        if (state.history) state.history.commit('delete');
        block.remove();
      }
      if (cells.length) Caret.setCaretEnd(cells[cells.length - 1]);
      if (gone) keyEditDone(); else Ribbon.scheduleRibbonSync();
      return true;
    }
    if (!ordinary(block) || !ordinary(prev) || (top ? !P.isTop(state.flow, prev) : block.parentNode !== prev.parentNode)) return false;
    e.preventDefault();
    if (state.history) state.history.commit('merge');
    // The point where the two meet: after the last of the previous block's own content.
    let seam = prev.lastChild;
    if (seam && seam.nodeName === 'BR') { seam.remove(); seam = prev.lastChild; }
    const at = seam ? (seam.nodeType === 3 ? { node: seam, offset: seam.data.length } : null) : { node: prev, offset: 0 };
    const childCount = prev.childNodes.length;
    while (block.firstChild) prev.appendChild(block.firstChild);
    if (typeof B.absorb === 'function') B.absorb(prev, block);
    block.remove();
    if (!prev.childNodes.length) prev.appendChild(state.doc.createElement('br'));
    if (at) Caret.setCaret(at.node, at.offset); else Caret.setCaret(prev, childCount);
    // A space kept as a no-break one at the start of the block now stands inside a line.
    if (spacesTyped) spacesTyped.settle(spaceBlockOf);
    keyEditDone();
    return true;
  }

  // Backspace at the very start of a list item after the first takes its bullet or number away:
  // the item becomes a body paragraph after the items before it, and the items after it go on
  // as a list of their own, counting on. The next Backspace joins it to the item before, as the
  // engine does. The first item, an item in a nested list and an item holding blocks or a
  // list of its own are left to the engine.
  function unlistItem(e) {
    const sel = state.doc.getSelection();
    if (!sel.rangeCount || !sel.isCollapsed) return false;
    const itemAt = () => {
      const n = sel.getRangeAt(0).startContainer;
      const el = n.nodeType === 1 ? n : n.parentElement;
      const li = el && el.closest('li');
      return li && state.flow.contains(li) && !li.closest('[data-tavlen-generated]') ? li : null;
    };
    let li = itemAt();
    const list = li && li.parentElement;
    if (!li || !/^(UL|OL)$/.test(list.tagName) || list.closest('li') || !li.isContentEditable) return false;
    if (Array.from(li.children).some((c) => /^(UL|OL|P|DIV|H[1-6]|BLOCKQUOTE|PRE|TABLE)$/.test(c.tagName))) return false;
    // The first item of a list's piece on a later page is not the list's first.
    const later = list.getAttribute('data-tavlen-cont') === '1';
    if (!li.previousElementSibling && !later) return false;
    const ahead = state.doc.createRange();
    ahead.setStart(li, 0);
    const r = sel.getRangeAt(0);
    ahead.setEnd(r.startContainer, r.startOffset);
    if (ahead.toString().length || ahead.cloneContents().querySelector('br, ' + SOLID)) return false;
    e.preventDefault();
    if (state.history) state.history.commit('list item');
    // A list cut at a page end is made whole first; the layout cuts it again.
    joinCutBlocks();
    li = itemAt() || li;
    const whole = li.parentElement;
    const p = state.doc.createElement('p');
    p.className = 's-body';
    while (li.firstChild) p.appendChild(li.firstChild);
    if (!p.textContent.length && !p.querySelector('br, ' + SOLID)) p.appendChild(state.doc.createElement('br'));
    let before = 0;
    for (let n = li.previousElementSibling; n; n = n.previousElementSibling) if (n.tagName === 'LI') before++;
    const rest = [];
    for (let n = li.nextSibling; n; n = n.nextSibling) rest.push(n);
    li.remove();
    whole.after(p);
    const B = mods.BlockIds;
    const fresh = (el) => { if (B && typeof B.freshen === 'function' && mods.Paginate.isTop(state.flow, el)) B.freshen(el); };
    if (rest.some((n) => n.nodeType === 1)) {
      const tail = whole.cloneNode(false);
      tail.removeAttribute('data-block-id');
      tail.removeAttribute('data-merged-ids');
      if (tail.tagName === 'OL') {
        const num = (v) => (v === null || String(v).trim() === '' || !isFinite(Number(v)) ? null : Number(v));
        let first = num(whole.style.getPropertyValue('--hang-start'));
        if (first === null) first = num(whole.getAttribute('start'));
        if (first === null) first = 1;
        tail.setAttribute('start', String(first + before));
        if (whole.style.getPropertyValue('--hang-start')) tail.style.setProperty('--hang-start', String(first + before));
      }
      for (const n of rest) tail.appendChild(n);
      p.after(tail);
      fresh(tail);
    }
    if (!whole.children.length) whole.remove();
    fresh(p);
    Caret.setCaret(p, 0);
    keyEditDone();
    return true;
  }

  // Page Up and Page Down move the caret by one screen of the scroll container, not the frame.
  function pageKey(e) {
    if (e.key !== 'PageUp' && e.key !== 'PageDown') return false;
    if (e.ctrlKey || e.altKey || e.metaKey) return false;
    const doc = state.doc;
    const sel = doc.getSelection();
    if (!sel || !sel.rangeCount || !state.flow.contains(sel.focusNode)) return false;
    e.preventDefault();
    const scroll = $('doc-scroll');
    const z = state.effectiveZoom || 1;
    const V = mods.TavlenView;
    const paged = V && V.active();
    const screen = paged ? (state.geom.height + GAP) * z : scroll.clientHeight * 0.875;
    const dir = e.key === 'PageDown' ? 1 : -1;
    const fr = doc.createRange();
    fr.setStart(sel.focusNode, sel.focusOffset);
    fr.collapse(true);
    let box = fr.getClientRects()[0] || fr.getBoundingClientRect();
    if ((!box || (!box.width && !box.height)) && sel.focusNode.nodeType === 1) box = sel.focusNode.getBoundingClientRect();
    const x = box.left;
    const y = box.top + box.height / 2 + dir * screen / z;
    const fb = state.flow.getBoundingClientRect();
    const inFlow = (yy) => Math.max(fb.top + 1, Math.min(fb.bottom - 1, yy));
    // A point on a blank page or in a gap answers with the text on the far side of it, which
    // can be where the caret already is: then the caret goes on, up to a screen further, to the
    // first text that lies in the key's direction, so the key does not stand still.
    const ahead = (p) => p && fr.comparePoint(p.node, p.offset) === dir;
    const at = (yy) => { const p = caretAtPoint(x, yy); return p && !ahead(p) && ahead(p.other) ? p.other : p; };
    let found = null;
    for (const dy of [0, 14, -14, 30, -30, 60, -60]) {
      found = at(inFlow(y + dy));
      if (found) break;
    }
    for (let k = 1; found && !ahead(found) && k * 20 <= screen / z; k++) {
      const yy = y + dir * k * 20;
      if (yy <= fb.top || yy >= fb.bottom) break;
      const p = at(yy);
      if (ahead(p)) found = p;
    }
    if (found && !ahead(found)) found = textBeyond(sel.focusNode, dir) || found;
    let node, offset;
    if (!found) {
      if (dir < 0) { node = state.flow; offset = 0; } else { const last = textNodeIn(state.flow, false); node = last || state.flow; offset = last ? last.data.length : state.flow.childNodes.length; }
    } else ({ node, offset } = found);
    if (e.shiftKey) sel.extend(node, offset); else { const r = doc.createRange(); r.setStart(node, offset); r.collapse(true); sel.removeAllRanges(); sel.addRange(r); }
    scroll.scrollTop += dir * screen;
    return true;
  }

  // The caret position the engine gives for a point, put into the text when it falls between
  // blocks; null outside the flow or in drawn parts.
  function caretAtPoint(x, y) {
    const doc = state.doc;
    const r = doc.caretRangeFromPoint ? doc.caretRangeFromPoint(x, y) : null;
    if (!r || !state.flow.contains(r.startContainer)) return null;
    if ((r.startContainer.nodeType === 1 ? r.startContainer : r.startContainer.parentElement).closest('[data-tavlen-generated]')) return null;
    const node = r.startContainer, offset = r.startOffset;
    if (node.nodeType !== 1) return { node, offset };
    let next = null, prev = null;
    for (const c of Array.from(node.childNodes).slice(offset)) { next = textNodeIn(c, true); if (next) break; }
    for (const c of Array.from(node.childNodes).slice(0, offset).reverse()) { prev = textNodeIn(c, false); if (prev) break; }
    const before = prev && { node: prev, offset: prev.data.length };
    // Between blocks: the text after the point, else the text before it (`other` is the text
    // before, for a caret going up).
    if (next) return { node: next, offset: 0, other: before };
    return before || { node, offset };
  }

  // The nearest text outside the block holding `from`, after it (dir 1, at its start) or before
  // it (dir -1, at its end): past a stretch of empty pages no point on screen holds text.
  function textBeyond(from, dir) {
    const el = from.nodeType === 1 ? from : from.parentElement;
    const block = el.closest('p, li, h1, h2, h3, h4, h5, h6, pre, td, th, figcaption') || el;
    const walker = state.doc.createTreeWalker(state.flow, 4);
    walker.currentNode = from;
    let n;
    while ((n = dir > 0 ? walker.nextNode() : walker.previousNode())) {
      if (block.contains(n) || !n.data.trim() || n.parentElement.closest('[data-tavlen-generated]')) continue;
      return { node: n, offset: dir > 0 ? 0 : n.data.length };
    }
    return null;
  }

  // The first (or last) text node under `root` with more than white space, outside drawn parts.
  function textNodeIn(rootNode, first) {
    if (rootNode.nodeType === 3) return rootNode.data.trim() ? rootNode : null;
    if (rootNode.nodeType !== 1 || rootNode.hasAttribute('data-tavlen-generated')) return null;
    const walker = state.doc.createTreeWalker(rootNode, 4);
    let n, found = null;
    while ((n = walker.nextNode())) {
      if (!n.data.trim() || n.parentElement.closest('[data-tavlen-generated]')) continue;
      found = n;
      if (first) break;
    }
    return found;
  }

  function editingKeys(e) {
    if ((e.ctrlKey || e.metaKey) && handleShortcut(e)) return;
    // A gap between East Asian and Latin text is not a character for the key to take.
    if ((e.key === 'Backspace' || e.key === 'Delete') && !e.isComposing && mods.TavlenAutospace) mods.TavlenAutospace.stepOver(state.doc.getSelection(), e.key === 'Backspace');
    if ((e.ctrlKey || e.metaKey) && e.key === 'End' && !e.shiftKey) { e.preventDefault(); Caret.caretAtEnd(); return; }
    if (e.key === 'ArrowDown' && !e.shiftKey && !e.ctrlKey && !e.altKey) {
      const sel = state.doc.getSelection();
      const before = sel.rangeCount ? [sel.focusNode, sel.focusOffset] : null;
      setTimeout(() => {
        if (!before || !sel.rangeCount || sel.focusNode !== before[0] || sel.focusOffset !== before[1]) return;
        const C = mods.Commands;
        const block = C ? C.selectedBlocks()[0] : null;
        const P = mods.Paginate;
        const top = block ? P.topOf(state.flow, block) : null;
        let next = top ? P.nextTop(top) : null;
        while (next && next.hasAttribute('data-tavlen-generated')) next = P.nextTop(next);
        if (next && next.getAttribute('contenteditable') === 'false' && next === Caret.lastBlock()) Caret.caretAtEnd();
      }, 0);
      return;
    }
    if (e.key === 'Tab' || e.keyCode === 9) {
      if (e.ctrlKey && !e.altKey && !e.metaKey) {
        const box = Caret.outOfFlowBoxHere();
        if (box) { e.preventDefault(); Caret.goToObject(box, e.shiftKey ? -1 : 1); }
        return;
      }
      if (e.ctrlKey || e.altKey || e.metaKey) return;
      e.preventDefault();
      const picked = Ribbon.markPicked();
      if (picked) { Caret.goToObject(picked, e.shiftKey ? -1 : 1); return; }
      runEdit('tab', () => mods.Commands.tabKey(e.shiftKey));
      return;
    }
    if (e.key === 'Enter' && !e.shiftKey) {
      const sel = state.doc.getSelection();
      const n = sel.rangeCount ? sel.getRangeAt(0).startContainer : null;
      const summary = n ? (n.nodeType === 1 ? n : n.parentElement).closest('.s-accordion > summary') : null;
      if (summary) { e.preventDefault(); const next = summary.nextElementSibling; if (next) Caret.setCaret(next, 0); return; }
    }
    if (state.tracking && mods.Track) {
      if ((e.key === 'Backspace' || e.key === 'Delete') && !e.shiftKey && !e.isComposing && !state.composing && Review.trackDelete(e)) return;
      if (e.key === 'Enter') Review.tellUntracked('A paragraph break');
    }
    if (e.key === 'Enter' && !e.shiftKey && !e.ctrlKey && !e.altKey && !e.metaKey && !e.isComposing) { splitBlock(e); return; }
    if (e.key === 'Backspace' && !e.shiftKey && !e.ctrlKey && !e.metaKey && !e.isComposing) { if (!unlistItem(e)) mergeBack(e); }
  }

  // A double click in a page's margin edits that page's header or footer.
  function marginDoubleClick(e) {
    if (!state.geom) return;
    const t = e.target && (e.target.nodeType === 1 ? e.target : e.target.parentElement);
    if (t && state.flow.contains(t) && !t.closest('[data-tavlen-generated]')) return;
    const boxes = state.doc.querySelectorAll('#tavlen-pages > .tavlen-page');
    for (let i = 0; i < boxes.length; i++) {
      const r = boxes[i].getBoundingClientRect();
      if (e.clientX < r.left || e.clientX > r.right || e.clientY < r.top || e.clientY > r.bottom) continue;
      const g = Painting.pageGeom(i);
      if (e.clientY - r.top < g.top) { e.preventDefault(); SetUp.openFurnitureDialog('header', i); }
      else if (r.bottom - e.clientY < g.bottom) { e.preventDefault(); SetUp.openFurnitureDialog('footer', i); }
      return;
    }
  }

  // A content control's change is one step of undo, also in a locked form, where other edits are refused.
  function controlBefore() { if (state.history) state.history.commit('content control'); }
  function controlDone() {
    if (state.history) state.history.settle();
    Services.markDirty(true);
    Painting.scheduleLayout();
    Ribbon.syncRibbonState();
  }

  function flowClick(e) {
    const t = e.target && (e.target.nodeType === 1 ? e.target : e.target.parentElement);
    if (!t) return;
    const CC = mods.TavlenControls;
    if (CC && CC.click(state.doc, t, controlDone, controlBefore)) { e.preventDefault(); return; }
    const comment = t.closest('[data-comment]');
    if (comment) Review.clickComment(t);
    const br = t.closest('.s-sectionbreak[data-section]');
    if (br) { Insert.openSectionDialog(br.getAttribute('data-section')); return; }
    const note = t.closest('sup.footnote-ref[data-note-id], .page-notes .page-note[data-note-id]');
    if (note) { Insert.openNoteEditor(note.getAttribute('data-note-id')); return; }
    if (t.tagName === 'IMG') { const alt = $('image-alt'); if (alt) alt.value = t.getAttribute('alt') || ''; }
  }

  function wireFrame(doc, flow) {
    doc.addEventListener('mousedown', Caret.onFramePress);
    const TR = mods.TavlenTableResize;
    if (TR && typeof TR.attach === 'function') {
      TR.attach({
        doc, flow: () => state.flow, tables: mods.TavlenTables, zoom: () => 1,
        pieces: (table) => (mods.Paginate && mods.Paginate.piecesOf ? mods.Paginate.piecesOf(state.flow, table) : [table]),
        begin: () => { if (state.history) state.history.commit('column width'); },
        change: () => Painting.scheduleLayout(),
        end: () => { if (state.history) state.history.settle(); Services.markDirty(true); Painting.scheduleLayout(); Ribbon.syncRibbonState(); },
      });
    }
    doc.addEventListener('dblclick', marginDoubleClick);
    for (const type of ['mouseup', 'keydown', 'keyup']) doc.addEventListener(type, (e) => { if (painter.hook) painter.hook(e); });
    doc.addEventListener('keydown', (e) => { state.lastKeyAt = performance.now(); pageKey(e); }, true);
    // Before the editor's own keys: a pass one of them runs at once must know a key asks for the caret in view.
    doc.addEventListener('keydown', (e) => Caret.revealCaretAfterKey(e), true);
    doc.addEventListener('keydown', (e) => { if (state.ribbonCollapse) state.ribbonCollapse.handleKey(e); });
    flow.addEventListener('beforeinput', (e) => { if (state.tracking && !e.defaultPrevented) Review.trackBeforeInput(e); });
    flow.addEventListener('compositionstart', () => Review.trackCompositionStart());
    flow.addEventListener('compositionend', () => Review.trackCompositionEnd());
    flow.addEventListener('input', onInput);
    flow.addEventListener('click', (e) => {
      const s = e.target && e.target.closest ? e.target.closest('.s-accordion > summary') : null;
      if (s) { e.preventDefault(); }
    });
    flow.addEventListener('dblclick', (e) => {
      const t = e.target && (e.target.nodeType === 1 ? e.target : e.target.parentElement);
      const eq = t && t.closest('.s-equation, .s-math');
      if (eq) Insert.openEquationDialog(eq);
      const chart = t && t.closest('.s-chart');
      if (chart && typeof mods.TavlenDialogs === 'object' && mods.TavlenDialogs && mods.TavlenDialogs.chart) mods.TavlenDialogs.chart(chart);
    });
    flow.addEventListener('keydown', editingKeys);
    flow.addEventListener('keydown', (e) => {
      const CC = mods.TavlenControls;
      if (!CC) return;
      if ((formLocked() && CC.lockKey(state.doc, e)) || CC.key(state.doc, e, controlDone, controlBefore)) { e.preventDefault(); e.stopPropagation(); }
    }, true);
    flow.addEventListener('beforeinput', (e) => {
      wakeSelection();
      if (state.history) state.history.before();
      const sel = doc.getSelection();
      // Typing over a selection may join blocks, as a deletion may.
      state.inputJoins = /^delete/.test(e.inputType) || e.inputType === 'insertFromDrop' || !!(sel.rangeCount && !sel.isCollapsed);
      // Deleting a selection is a step of its own, as a cut is: the typing after it is another.
      state.selectionDeleted = null;
      if (state.history && !state.tracking && sel.rangeCount && !sel.isCollapsed && /^delete(Content|Word|SoftLine|HardLine|ByCut)/.test(e.inputType)) {
        state.history.commit(e.inputType === 'deleteByCut' ? 'cut' : 'delete');
        state.selectionDeleted = e.inputType;
      }
      aimTypedSpaces(e);
      if (!sel.rangeCount || !sel.isCollapsed) return;
      const hidden = hiddenAncestor(sel.getRangeAt(0).startContainer);
      if (hidden) { const r = doc.createRange(); r.setStartAfter(hidden); r.collapse(true); sel.removeAllRanges(); sel.addRange(r); }
    }, true);
    flow.addEventListener('copy', (e) => onCopy(e, false));
    flow.addEventListener('cut', (e) => onCopy(e, true));
    flow.addEventListener('beforeinput', (e) => {
      const CC = mods.TavlenControls;
      if (formLocked()) {
        if (/^(insertParagraph|insertLineBreak|insertFromDrop|deleteByDrag)$/.test(e.inputType) || !CC || CC.lockRefuses(doc.getSelection())) e.preventDefault();
      } else if (CC && typeof CC.refusesTyping === 'function' && CC.refusesTyping(doc.getSelection())) e.preventDefault();
    });
    doc.addEventListener('selectionchange', () => {
      if (mods.Live && mods.Live.caretBesideField(flow, doc)) return;
      wakeSelection(); Ribbon.scheduleRibbonSync();
    });
    flow.addEventListener('mouseup', (e) => { if (e.detail === 3) Caret.keepTripleClickInBlock(); Ribbon.scheduleRibbonSync(); });
    flow.addEventListener('click', flowClick);
    doc.addEventListener('click', (e) => {
      const a = e.target && e.target.closest ? e.target.closest('a[href]') : null;
      if (!a) return;
      e.preventDefault();
      Services.toast('Links do not open from inside a document.');
    }, true);
    doc.addEventListener('auxclick', (e) => { const a = e.target && e.target.closest ? e.target.closest('a[href]') : null; if (a) e.preventDefault(); }, true);
    flow.addEventListener('paste', onPaste);
    flow.addEventListener('dragstart', () => { state.internalDrag = true; state.allowRawInput = true; });
    flow.addEventListener('dragend', () => { state.internalDrag = false; state.allowRawInput = false; });
    flow.addEventListener('dragover', (e) => { if (e.dataTransfer) e.dataTransfer.dropEffect = state.internalDrag ? 'move' : 'copy'; });
    flow.addEventListener('beforeinput', (e) => { if (RAW_INPUTS.has(e.inputType) && !state.allowRawInput) e.preventDefault(); });
    flow.addEventListener('drop', onDrop);
    doc.addEventListener('dragover', (e) => { if (!state.internalDrag && e.dataTransfer) e.preventDefault(); });
    doc.addEventListener('keydown', (e) => {
      // Keys typed in the frame outside the text (its body has the focus after a dialog) are
      // still the editor's shortcuts.
      if ((e.ctrlKey || e.metaKey) && state.ready && !state.flow.contains(e.target) && handleShortcut(e)) return;
      if (e.key === 'Escape') Services.closeAllModals();
    });
  }

  // ---- keyboard -------------------------------------------------------------------------------------

  function handleShortcut(e) {
    if (!(e.ctrlKey || e.metaKey)) return false;
    const key = String(e.key).toLowerCase();
    const C = mods.Commands;
    const done = () => { e.preventDefault(); return true; };
    const formatting = (feature, label, fn) => { e.preventDefault(); if (!feature || Services.featureAllowed(feature)) runEdit(label, fn); return true; };
    if (e.shiftKey && key === 'e') { Review.setTracking(!Review.tracking()); return done(); }
    if (e.altKey && key === 'm') { Review.newComment(); return done(); }
    if (key === 'v') { if (e.shiftKey) state.pastePlain = true; return false; }
    if (C && !e.altKey && !e.shiftKey) {
      if (key === 'b') return formatting('bold', 'bold', () => C.bold());
      if (key === 'i') return formatting('italic', 'italic', () => C.italic());
      if (key === 'u') return formatting('underline', 'underline', () => C.underline());
    }
    if (key === 's') { Saving.save(e.shiftKey); return done(); }
    if (key === 'o') { Opening.openBrowse(); return done(); }
    if (key === 'p') { Exports.printDocument(); return done(); }
    if (key === 'f') { openFind('find-what'); return done(); }
    if (key === 'h' && !e.altKey && !e.shiftKey) { openReplace(); return done(); }
    if (key === 'z') { if (e.shiftKey) redo(); else undo(); return done(); }
    if (key === 'y') { redo(); return done(); }
    // Zoom as other editors have it: Ctrl+= (and Ctrl++) in, Ctrl+- out; Ctrl+0 is body text here.
    if (!e.altKey && (key === '=' || key === '+')) { Zoom.setZoom(Math.round((state.zoom + 0.1) * 100) / 100); return done(); }
    if (!e.altKey && (key === '-' || key === '_')) { Zoom.setZoom(Math.round((state.zoom - 0.1) * 100) / 100); return done(); }
    if (C && (key === '1' || key === '2' || key === '3')) return formatting('paragraph-styles', 'style', () => C.applyStyle('h' + key));
    if (C && key === '0') return formatting('paragraph-styles', 'style', () => C.applyStyle('body'));
    if (C && key === 'enter') return formatting('page-break', 'break', () => C.insertPageBreak());
    return false;
  }

  // What Find or Replace all last said ("923 replaced.") is about the text before the step
  // moved; it goes with the step.
  function forgetFindStatus() { const s = $('find-status'); if (s) s.textContent = ''; }
  function undo() { if (state.history && state.ready) { state.history.undo(); forgetFindStatus(); } }
  function redo() { if (state.history && state.ready) { state.history.redo(); forgetFindStatus(); } }

  // A field of the page that text is typed in (a dialog's, a comment's) owns the keys that edit:
  // its own undo, and no formatting, style or break of the document behind it. Save, Open,
  // Print and Find still work from there.
  const TEXT_INPUTS = /^(text|search|url|tel|email|password|number|date|time|datetime-local|month|week)$/;
  function typingField(t) {
    if (!t || !t.tagName) return false;
    if (t.tagName === 'TEXTAREA') return true;
    if (t.tagName === 'INPUT') return TEXT_INPUTS.test(t.type || 'text');
    return !!t.isContentEditable;
  }
  const fieldShortcut = (e) => /^[sopfh]$/.test(String(e.key).toLowerCase()) && !e.altKey;

  function wireKeys() {
    document.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') { Services.closeAllModals(); return; }
      if ((e.ctrlKey || e.metaKey) && state.ready && (!typingField(e.target) || fieldShortcut(e)) && handleShortcut(e)) return;
      if (e.key === 'Enter' && !e.shiftKey && !e.ctrlKey && !e.metaKey && !e.altKey && !e.isComposing) {
        const t = e.target;
        if (t && t.tagName === 'INPUT' && ['checkbox', 'radio', 'button', 'file', 'range'].indexOf(t.type) < 0) {
          const modal = t.closest('.modal:not(.hidden)');
          if (!modal) return;
          const enter = modal.getAttribute('data-enter');
          const btn = enter ? $(enter) : modal.querySelector('.btn-primary');
          if (btn && !btn.disabled) btn.click();
          e.preventDefault();
        }
      }
    });
  }

  // ---- find and replace -----------------------------------------------------------------------------

  function openReplace() { openFind(replaceField($('find-what') ? $('find-what').value : '')); }

  function openFind(field) {
    // The last search is selected, so what is typed replaces it rather than running on from it;
    // a later select of its own lost a key typed in between.
    Services.openModal('modal-find', field);
  }

  // The flow's text as its text nodes joined in order; hidden text keeps its length as U+0000,
  // so it never matches and offsets agree with the paginator's.
  function flowText() {
    const walker = state.doc.createTreeWalker(state.flow, 4);
    const nodes = [];
    let text = '';
    let n;
    while ((n = walker.nextNode())) {
      if (n.parentElement.closest('[data-tavlen-generated]')) continue;
      const hidden = !!n.parentElement.closest('[data-tavlen-hidden]');
      nodes.push({ node: n, start: text.length, hidden });
      text += hidden ? '\u0000'.repeat(n.data.length) : n.data;
    }
    return { text, nodes };
  }

  // With nothing to look for, a button of the dialog sends the keys to the Find field: left on
  // the button they went nowhere.
  function askForWhat() {
    const box = $('find-what');
    if (box) box.focus();
  }

  function findNext(replace) {
    if (!state.ready) return;
    const what = $('find-what').value;
    if (!what) { askForWhat(); return; }
    const matchCase = $('find-case').checked;
    const { text, nodes } = flowText();
    const all = findMatches(text, what, matchCase);
    const status = $('find-status');
    if (!all.length) { status.textContent = 'Not found.'; return; }
    const rangeOf = (at) => {
      const a = pointAt(nodes, at, true);
      const b = pointAt(nodes, at + what.length, false);
      const r = state.doc.createRange();
      r.setStart(a.node, a.offset);
      r.setEnd(b.node, b.offset);
      return { a, r };
    };
    const sel = state.doc.getSelection();
    let i = all.findIndex((m) => m >= state.findAt);
    // Replace acts on the match already shown and selected, not on the one after it.
    if (replace && sel.rangeCount) {
      const shown = all.indexOf(state.findAt - what.length);
      if (shown >= 0) {
        const cur = sel.getRangeAt(0);
        const { r: candidate } = rangeOf(all[shown]);
        if (cur.compareBoundaryPoints(Range.START_TO_START, candidate) === 0 && cur.compareBoundaryPoints(Range.END_TO_END, candidate) === 0) i = shown;
      }
    }
    if (i < 0) i = 0;
    const at = all[i];
    const { a, r } = rangeOf(at);
    sel.removeAllRanges();
    sel.addRange(r);
    const box = a.node.parentElement;
    if (box) Painting.scrollToElement(box, 'center');
    state.findAt = at + what.length;
    status.textContent = 'Match ' + (i + 1) + ' of ' + all.length + '.';
    if (replace) {
      runEdit('replace', () => {
        r.deleteContents();
        const t = state.doc.createTextNode($('find-with').value);
        r.insertNode(t);
        state.findAt = at + t.data.length;
      });
    }
  }

  // The block a text node belongs to: replacements never run across two blocks.
  function blockOfText(node) {
    const C = mods.Commands;
    return C && typeof C.blockOf === 'function' ? C.blockOf(node) : node.parentElement;
  }

  // A text node a replacement across formatting emptied goes, with the plain formatting around
  // it that holds nothing else, so no empty bold or italic stays behind in the file.
  const PLAIN_INLINE = new Set(['B', 'I', 'U', 'S', 'EM', 'STRONG', 'SUB', 'SUP', 'MARK', 'SPAN', 'FONT', 'CODE', 'STRIKE', 'DEL', 'INS']);
  function dropEmptied(node, block) {
    if (node.data !== '' || !node.parentNode) return;
    let up = node.parentNode;
    node.remove();
    while (up && up !== block && !up.firstChild && PLAIN_INLINE.has(up.tagName) &&
      Array.from(up.attributes).every((a) => a.name === 'class' || a.name === 'style')) {
      const next = up.parentNode;
      up.remove();
      up = next;
    }
  }

  function replaceAll() {
    if (!state.ready) return;
    const what = $('find-what').value;
    if (!what) { askForWhat(); return; }
    const matchCase = $('find-case').checked;
    const by = $('find-with').value;
    let done = 0, found = 0;
    runEdit('replace all', () => {
      const { text, nodes } = flowText();
      const all = findMatches(text, what, matchCase);
      found = all.length;
      // Non-overlapping matches inside one block, replaced from the last, so earlier offsets hold.
      const chosen = [];
      let end = -1;
      for (const m of all) {
        if (m < end) continue;
        const a = pointAt(nodes, m, true), b = pointAt(nodes, m + what.length, false);
        if (!a || !b || nodes[a.index].hidden || nodes[b.index].hidden) continue;
        let hidden = false;
        for (let k = a.index; k <= b.index; k++) if (nodes[k].hidden) hidden = true;
        if (hidden || blockOfText(a.node) !== blockOfText(b.node)) continue;
        chosen.push({ a, b });
        end = m + what.length;
      }
      for (let k = chosen.length - 1; k >= 0; k--) {
        const { a, b } = chosen[k];
        if (a.index === b.index) {
          a.node.replaceData(a.offset, b.offset - a.offset, by);
        } else {
          // Across formatting: the replacement takes the place of the first part.
          const block = blockOfText(a.node);
          a.node.replaceData(a.offset, a.node.data.length - a.offset, by);
          for (let j = a.index + 1; j < b.index; j++) nodes[j].node.data = '';
          b.node.deleteData(0, b.offset);
          for (let j = a.index; j <= b.index; j++) dropEmptied(nodes[j].node, block);
        }
        done++;
      }
    });
    let status = done + ' replaced.';
    if (done < found) {
      const left = found - done;
      status += ' ' + left + (left === 1 ? ' match was' : ' matches were') + ' not replaced: ' + (left === 1 ? 'it overlaps' : 'they overlap') + ' one that was, or ' + (left === 1 ? 'runs' : 'run') + ' across two paragraphs.';
    }
    $('find-status').textContent = status;
    state.findAt = 0;
  }

  // ---- the format painter ---------------------------------------------------------------------------

  const painter = { format: null, keep: false, hook: null };

  function stopPainting() {
    painter.format = null;
    painter.keep = false;
    const b = $('btn-format-painter');
    if (b) b.classList.remove('active');
    if (state.flow) state.flow.classList.remove('painting');
    const slot = $('status-paginate');
    if (slot) slot.textContent = '';
  }

  function paintSelection() {
    const C = mods.Commands;
    const sel = state.doc.getSelection();
    if (!painter.format || !sel || !sel.rangeCount || sel.isCollapsed || !state.flow.contains(sel.getRangeAt(0).startContainer)) return;
    const saved = sel.getRangeAt(0).cloneRange();
    runEdit('paint', () => {
      const now = state.doc.getSelection();
      if (!now.rangeCount || now.isCollapsed) { now.removeAllRanges(); now.addRange(saved); }
      C.pasteFormat(painter.format);
    });
    if (!painter.keep) stopPainting();
  }

  function wireFormatPainter() {
    const b = $('btn-format-painter');
    if (!b) return;
    const begin = (keep) => {
      const C = mods.Commands;
      const f = C ? C.copyFormat() : null;
      if (!f) { Services.toast('Put the caret in the text whose formatting you want first'); return; }
      painter.format = f;
      painter.keep = keep;
      b.classList.add('active');
      state.flow.classList.add('painting');
      $('status-paginate').textContent = keep ? 'Painting formatting. Escape to stop.' : 'Select the text to paint.';
      $('status-paginate').title = '';
    };
    b.addEventListener('mousedown', (e) => e.preventDefault());
    b.addEventListener('click', (e) => {
      if (e.detail >= 2) { begin(true); return; }
      if (painter.format) { stopPainting(); return; }
      begin(false);
    });
    painter.hook = (e) => {
      if (!painter.format) return;
      if (e.type === 'keydown' && e.key === 'Escape') { stopPainting(); return; }
      if (e.type === 'mouseup') { paintSelection(); return; }
      if (e.type === 'keyup') {
        const selecting = (e.shiftKey && /^(Arrow|Home|End|Page)/.test(e.key)) || ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === 'a');
        if (selecting) paintSelection();
      }
    };
    document.addEventListener('keydown', (e) => { if (e.key === 'Escape' && painter.format) stopPainting(); });
  }

  // What the other regions may call.
  const Editing = Object.freeze({
    runEdit, edit, insertPlainText, textNodeIn, wireFrame, undo, redo, wireKeys, openFind, openReplace,
    findNext, replaceAll, wireFormatPainter, pasteRoute, phonePasteActive,
  });

  // ==== caret: placing the caret, objects on the page, clicks in the frame ===========================

  const UNIT = '.s-equation, .s-chart, .s-gallery, .s-pagebreak';

  function setCaret(node, offset) {
    const doc = state.doc;
    const r = doc.createRange();
    r.setStart(node, offset);
    r.collapse(true);
    const sel = doc.getSelection();
    sel.removeAllRanges();
    sel.addRange(r);
    try { state.flow.focus({ preventScroll: true }); } catch (e) { /* a frame being replaced refuses the focus: it stays where it is */ }
  }

  function setCaretEnd(el) {
    const t = Editing.textNodeIn(el, false);
    if (t) setCaret(t, t.data.length); else setCaret(el, el.childNodes.length);
  }

  function lastBlock() {
    const P = mods.Paginate;
    let el = P.lastTop(state.flow);
    while (el && (el.hasAttribute('data-tavlen-generated') || !el.getClientRects().length)) el = P.prevTop(el);
    return el;
  }

  function typableBlock(el) {
    return !!el && el.getAttribute('contenteditable') !== 'false' && !/^(TABLE|UL|OL)$/.test(el.tagName) && !el.matches(UNIT);
  }

  function emptyBody() {
    const p = state.doc.createElement('p');
    p.className = 's-body';
    p.appendChild(state.doc.createElement('br'));
    return p;
  }

  function caretAtEnd() {
    const last = lastBlock();
    if (!last || !typableBlock(last)) {
      Editing.runEdit('paragraph', () => {
        const p = emptyBody();
        if (last) last.after(p); else state.flow.appendChild(p);
        setCaret(p, 0);
      });
      return;
    }
    setCaretEnd(last);
  }

  function caretNear(x, y) {
    const last = lastBlock();
    if (!last || y > last.getBoundingClientRect().bottom) { caretAtEnd(); return; }
    const fb = state.flow.getBoundingClientRect();
    const cx = Math.max(fb.left + 2, Math.min(fb.right - 2, x));
    const r = state.doc.caretRangeFromPoint ? state.doc.caretRangeFromPoint(cx, y) : null;
    const el = r ? (r.startContainer.nodeType === 1 ? r.startContainer : r.startContainer.parentElement) : null;
    if (r && state.flow.contains(r.startContainer) && !el.closest('[data-tavlen-generated], [contenteditable="false"]')) { setCaret(r.startContainer, r.startOffset); return; }
    caretAtEnd();
  }

  function caretBefore(block) {
    const P = mods.Paginate;
    let prev = P.prevTop(block);
    while (prev && prev.hasAttribute('data-tavlen-generated')) prev = P.prevTop(prev);
    if (prev && typableBlock(prev)) { setCaretEnd(prev); return; }
    Editing.runEdit('paragraph', () => { const p = emptyBody(); block.before(p); setCaret(p, 0); });
  }

  function selectUnit(unit) {
    if (state.layoutTimer) Painting.repaginate();
    const r = state.doc.createRange();
    r.selectNode(unit);
    const sel = state.doc.getSelection();
    sel.removeAllRanges();
    sel.addRange(r);
    try { state.flow.focus({ preventScroll: true }); } catch (e) { /* a frame being replaced refuses the focus: it stays where it is */ }
  }

  function pointIn(el, x, y) { const r = el.getBoundingClientRect(); return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

  function behindPictureAt(x, y) {
    const W = mods.TavlenWrap;
    let found = null;
    for (const img of Array.from(state.flow.querySelectorAll('img'))) {
      let behind = img.getAttribute('data-wrap') === 'behind';
      if (!behind && W && typeof W.fromImg === 'function' && (img.hasAttribute('data-wrap') || /position\s*:\s*(absolute|relative|fixed)/i.test(img.getAttribute('style') || ''))) {
        const wrap = W.fromImg(img);
        behind = !!(wrap && wrap.mode === 'behind');
      }
      if (behind && pointIn(img, x, y)) found = img;
    }
    return found;
  }

  function behindBoxAt(x, y) {
    let found = null;
    for (const box of Array.from(state.flow.querySelectorAll('.s-textbox[data-wrap="behind"]'))) if (pointIn(box, x, y)) found = box;
    return found;
  }

  function glyphAt(x, y) {
    const r = state.doc.caretRangeFromPoint ? state.doc.caretRangeFromPoint(x, y) : null;
    if (!r || r.startContainer.nodeType !== 3 || !state.flow.contains(r.startContainer)) return false;
    const t = r.startContainer;
    const probe = state.doc.createRange();
    for (const [a, b] of [[r.startOffset - 1, r.startOffset], [r.startOffset, r.startOffset + 1]]) {
      if (a < 0 || b > t.data.length) continue;
      probe.setStart(t, a); probe.setEnd(t, b);
      for (const box of Array.from(probe.getClientRects())) if (x >= box.left - 1 && x <= box.right + 1 && y >= box.top && y <= box.bottom) return true;
    }
    return false;
  }

  function pageObjects() {
    return Array.from(state.flow.querySelectorAll('img, .s-textbox[data-wrap="behind"], .s-textbox[data-wrap="front"]'))
      .filter((el) => !el.closest('[data-tavlen-generated]'));
  }

  function caretIntoBox(box, y) {
    const lines = Array.from(box.querySelectorAll('p, li, h1, h2, h3, blockquote'));
    if (!lines.length) { setCaret(box, 0); return; }
    let best = lines[0];
    if (typeof y === 'number') {
      let bestD = Infinity;
      for (const l of lines) {
        const r = l.getBoundingClientRect();
        const d = y >= r.top && y <= r.bottom ? 0 : Math.min(Math.abs(y - r.top), Math.abs(y - r.bottom));
        if (d < bestD) { bestD = d; best = l; }
      }
      setCaretEnd(best);
    } else setCaret(best, 0);
  }

  function goToObject(from, step) {
    const list = pageObjects();
    const i = list.indexOf(from);
    const target = list[i + step];
    if (i < 0 || !target) return;
    if (target.tagName === 'IMG') selectUnit(target); else caretIntoBox(target);
    try { target.scrollIntoView({ block: 'nearest' }); } catch (e) { /* not scrollable here: the entry stays where it is */ }
    Ribbon.syncRibbonState();
  }

  function outOfFlowBoxHere() {
    const sel = state.doc.getSelection();
    if (!sel || !sel.rangeCount) return null;
    const n = sel.getRangeAt(0).startContainer;
    const box = (n.nodeType === 1 ? n : n.parentElement).closest('.s-textbox');
    return box && /^(behind|front)$/.test(box.getAttribute('data-wrap') || '') ? box : null;
  }

  // A press anywhere on a page leaves a caret in the text, or picks what was pressed.
  function onFramePress(e) {
    Menus.closeRibbonMenus();
    if (e.button !== 0 || !state.ready || !state.flow) return;
    const MS = mods.MarginSelect;
    if (MS && MS.press(e)) return;
    const t = e.target && (e.target.nodeType === 1 ? e.target : e.target.parentElement);
    // A wrapper of blocks is the flow's own ground, as the flow is.
    const ground = t === state.flow || (mods.Paginate && mods.Paginate.isGroup(t));
    const inText = t && state.flow.contains(t) && !ground && !t.closest('[data-tavlen-generated]');
    if (!inText) {
      if (t && t.closest('[data-tavlen-generated="notes"]')) return;
      if (ground && glyphAt(e.clientX, e.clientY)) return;
      e.preventDefault();
      caretNear(e.clientX, e.clientY);
      return;
    }
    const double = e.detail >= 2;
    if (t.tagName === 'IMG') {
      if (!double) e.preventDefault();
      selectUnit(t);
      Ribbon.syncRibbonState();
      return;
    }
    const pic = behindPictureAt(e.clientX, e.clientY);
    if (pic && (e.ctrlKey || e.metaKey || !glyphAt(e.clientX, e.clientY))) { e.preventDefault(); selectUnit(pic); Ribbon.syncRibbonState(); return; }
    const box = behindBoxAt(e.clientX, e.clientY);
    if (box && !box.contains(t)) { e.preventDefault(); caretIntoBox(box, e.clientY); return; }
    const unit = t.closest(UNIT);
    if (unit && state.flow.contains(unit)) { if (!double) e.preventDefault(); selectUnit(unit); Ribbon.syncRibbonState(); return; }
    const part = t.closest('nav.s-contents, section[data-cite-bibliography]');
    if (part && mods.Paginate.isTop(state.flow, part) && !t.closest('[data-field], .footnote-ref')) { e.preventDefault(); caretBefore(part); }
  }

  // A triple click selects the paragraph clicked, all of it and nothing of the next.
  function keepTripleClickInBlock() {
    const doc = state.doc;
    const sel = doc.defaultView.getSelection();
    if (!sel.rangeCount || sel.isCollapsed) return;
    let el = sel.getRangeAt(0).startContainer;
    if (el.nodeType !== 1) el = el.parentElement;
    while (el) {
      const d = doc.defaultView.getComputedStyle(el).display;
      if (!d.startsWith('inline') && d !== 'contents') break;
      el = el.parentElement;
    }
    if (!el || el === state.flow || (mods.Paginate && mods.Paginate.isGroup(el)) || !state.flow.contains(el)) return;
    const r = doc.createRange();
    r.selectNodeContents(el);
    sel.removeAllRanges();
    sel.addRange(r);
  }

  // What the other regions may call.
  // The frame is as tall as the document and the window scrolls around it, so the engine does
  // not bring a caret moved by a key into view: after each key the caret is brought in here.
  const CARET_MARGIN = 40;

  // Where a caret at (node, offset) is drawn, in the frame's coordinates, or null. A collapsed
  // range at the edge of a block or next to a line break has no box of its own (the engine
  // answers an empty one at the document's top): the character or box beside the caret, or else
  // the block it is in, stands where it is.
  function caretBox(doc, node, offset) {
    const drawn = (b) => (b && (b.width || b.height) ? b : null);
    const around = (n, from, to) => {
      const r = doc.createRange();
      try { r.setStart(n, from); r.setEnd(n, to); } catch (e) { /* a match past the text the node now holds */ return null; }
      return drawn(r.getClientRects()[0]) || drawn(r.getBoundingClientRect());
    };
    let box = around(node, offset, offset);
    if (box) return box;
    if (node.nodeType === 3) {
      box = offset < node.data.length ? around(node, offset, offset + 1) : offset ? around(node, offset - 1, offset) : null;
      if (box) return box;
    } else {
      for (const [child, first] of [[node.childNodes[offset], true], [node.childNodes[offset - 1], false]]) {
        if (!child) continue;
        if (child.nodeType === 3 && child.data.length) box = first ? around(child, 0, 1) : around(child, child.data.length - 1, child.data.length);
        else if (child.nodeType === 1 && child.tagName !== 'BR') box = drawn(child.getBoundingClientRect());
        if (box) return box;
      }
    }
    // The block the caret is in, by its first line: never the flow or a wrapper, whose top is
    // pages away.
    const P = mods.Paginate;
    let el = node.nodeType === 1 ? node : node.parentElement;
    if (el === state.flow || (el && P && P.isGroup(el))) el = null;
    box = el ? drawn(el.getBoundingClientRect()) : null;
    return box ? { top: box.top, bottom: box.top + Math.min(box.height, 24), height: Math.min(box.height, 24), width: box.width } : null;
  }

  function revealCaretNow() {
    const doc = state.doc;
    const sel = doc && doc.getSelection();
    if (!sel || !sel.rangeCount || !state.flow || !state.flow.contains(sel.focusNode)) return;
    const box = caretBox(doc, sel.focusNode, sel.focusOffset);
    if (!box) return;
    const frame = $('doc-frame').getBoundingClientRect();
    const inner = doc.documentElement.getBoundingClientRect().width;
    const z = inner ? frame.width / inner : 1;
    const top = frame.top + box.top * z;
    const bottom = top + Math.max(box.height, 1) * z;
    const scroll = $('doc-scroll');
    const view = scroll.getBoundingClientRect();
    const margin = Math.min(CARET_MARGIN, view.height / 4);
    if (top < view.top + margin) scroll.scrollTop -= view.top + margin - top;
    else if (bottom > view.bottom - margin) scroll.scrollTop += bottom - (view.bottom - margin);
    // Sideways too, when the pages are wider than the view.
    if (typeof box.left !== 'number' || scroll.scrollWidth <= scroll.clientWidth) return;
    const x = frame.left + box.left * z;
    const side = Math.min(CARET_MARGIN, scroll.clientWidth / 4);
    if (x < view.left + side) scroll.scrollLeft -= view.left + side - x;
    else if (x > view.left + scroll.clientWidth - side) scroll.scrollLeft += x - (view.left + scroll.clientWidth - side);
  }

  let revealPending = false;
  function revealAfterKeyPass() { if (revealPending) revealCaretNow(); }
  function revealCaretAfterKey(e) {
    if (revealPending || e.key === 'Shift' || e.key === 'Control' || e.key === 'Alt' || e.key === 'Meta') return;
    revealPending = true;
    // After the key's own action and the layout it may start.
    setTimeout(() => root.requestAnimationFrame(() => { revealPending = false; revealCaretNow(); }), 0);
  }

  const Caret = Object.freeze({
    setCaret, setCaretEnd, lastBlock, caretAtEnd, selectUnit, goToObject, outOfFlowBoxHere, onFramePress,
    keepTripleClickInBlock, revealCaretAfterKey, revealAfterKeyPass, revealCaretNow, caretBox,
  });

  // ==== menus: the document's context menu and the ribbon's drop-down menus ==========================

  // Where a right-click landed, with the selection made to match what the menu will act on.
  function menuPlace(event, node) {
    const el = node && (node.nodeType === 1 ? node : node.parentElement);
    if (!el || !state.flow.contains(el)) return 'text';
    if (el.tagName === 'IMG') { Caret.selectUnit(el); return 'image'; }
    const cell = el.closest('td, th');
    if (cell && state.flow.contains(cell)) {
      const sel = state.doc.getSelection();
      const anchorIn = sel.rangeCount && cell.contains(sel.anchorNode);
      const inSelection = sel.rangeCount && !sel.isCollapsed && sel.getRangeAt(0).intersectsNode(el);
      if (!anchorIn && !inSelection) {
        const at = event && event.type === 'contextmenu' && state.doc.caretRangeFromPoint ? state.doc.caretRangeFromPoint(event.clientX, event.clientY) : null;
        if (at && cell.contains(at.startContainer)) Caret.setCaret(at.startContainer, at.startOffset); else Caret.setCaret(cell, 0);
      }
      return 'table';
    }
    if (el.closest('li')) return 'list';
    return 'text';
  }

  function selectInTable(node, what) {
    const el = node && (node.nodeType === 1 ? node : node.parentElement);
    const cell = el && el.closest('td, th');
    if (!cell) return;
    const r = state.doc.createRange();
    if (what === 'table') r.selectNode(cell.closest('table'));
    else if (what === 'row') r.selectNodeContents(cell.parentNode);
    else r.selectNodeContents(cell);
    const sel = state.doc.getSelection();
    sel.removeAllRanges();
    sel.addRange(r);
    Ribbon.focusText();
  }

  function ribbonControl(id) {
    const M = mods.TavlenMenu;
    const reg = (mods.TavlenPhoneCommands && mods.TavlenPhoneCommands.registry) || (M ? M.REGISTRY : []);
    const c = reg.find((x) => x.id === id);
    return c ? $(c.control) : null;
  }

  function phonePasteActive() {
    const PC = mods.QueltPhoneClipboard;
    return !!(PC && typeof PC.active === 'function' && PC.active());
  }

  // Answers (later) whether the host's clipboard was pasted.
  function phonePaste() {
    return phonePasteActive() ? Promise.resolve(mods.QueltPhoneClipboard.paste(state.flow)).then((ok) => !!ok, () => false) : Promise.resolve(false);
  }

  function pasteRoute(plain) {
    if (!state.ready) return;
    Ribbon.focusText();
    state.pastePlain = !!plain;
    const PC = mods.QueltPhoneClipboard;
    if (PC && typeof PC.active === 'function' && PC.active()) {
      phonePaste().then((ok) => { if (!ok) { state.pastePlain = false; Services.toast('There is nothing on the clipboard to paste.'); } });
      return;
    }
    let ok = false;
    try { ok = state.doc.execCommand('paste'); } catch (e) { /* the engine refused: the hint below says how to paste */ ok = false; }
    if (!ok) { state.pastePlain = false; Services.toast('Use Ctrl+V to paste, or Ctrl+Shift+V for plain text. The clipboard is only readable from a keystroke.'); }
  }

  function insertPictures(pictures) {
    const C = mods.Commands;
    if (!C || !pictures || !pictures.length) return;
    Editing.runEdit('picture', () => { for (const p of pictures) C.insertImage(p.dataUrl, p.name || ''); });
    const P = mods.Paste;
    if (P && typeof P.pictureNotice === 'function') { const n = P.pictureNotice(pictures); if (n) Services.toast(n, 'info'); }
  }

  function citationFieldItems(node) {
    const el = node && (node.nodeType === 1 ? node : node.parentElement);
    const field = el && el.closest('[data-field="cite"]');
    if (!field || !state.flow.contains(field)) return [];
    const C = mods.Commands;
    const keys = C.citationKeys(field);
    const text = (field.textContent || '').trim().replace(/^\(/, '').replace(/\)$/, '');
    const parts = text.split('; ');
    const names = parts.length === keys.length ? parts : keys;
    const pane = mods.TavlenCiteSidebar;
    const items = [{ separator: true }, {
      label: 'Add a reference to this citation', icon: 'quote',
      disabled: pane ? false : 'The citation pane is not available in this window.',
      action: () => { Caret.setCaret(field.parentNode, Array.prototype.indexOf.call(field.parentNode.childNodes, field) + 1); if (pane && pane.open) pane.open({ citation: field }); },
    }];
    keys.forEach((key, i) => items.push({
      label: 'Remove ' + names[i] + ' from this citation', icon: 'trash',
      action: () => {
        if (!state.ready || !state.flow.contains(field)) return;
        if (state.history) state.history.commit('citation');
        const done = C.removeFromCitation(field, key);
        if (state.history) state.history.settle();
        if (!done) return;
        Services.markDirty(true);
        Painting.repaginate();
        if (pane && typeof pane.documentChanged === 'function') pane.documentChanged();
      },
    }));
    return items;
  }

  function withSpelling(event, standard) {
    const box = $('spellcheck');
    if (!state.spellChecker || !box || !box.checked) return standard;
    const pointed = event && event.type === 'contextmenu';
    const hit = pointed ? state.spellChecker.hitAt(event.clientX, event.clientY) : state.spellChecker.hitAt();
    if (hit) {
      const pending = pointed ? state.spellChecker.menuItems(event.clientX, event.clientY) : state.spellChecker.menuItems();
      return Promise.resolve(pending).then((items) => (items && items.length ? items.concat(standard) : standard), () => standard);
    }
    if (state.spellMissing) return [{ label: 'Download the ' + SetUp.languageName() + ' dictionary\u2026', icon: 'spelling', action: () => openDictionaries() }, { separator: true }].concat(standard);
    return standard;
  }

  function openDictionaries() {
    const S = mods.SpellingDialog;
    if (S && typeof S.open === 'function') S.open({ invoke: Services.invoke, changed: () => SetUp.applySpelling() }); else Services.openModal('modal-dictionaries');
  }

  function documentMenu(event, target) {
    const el = target && (target.nodeType === 1 ? target : target.parentElement);
    if (!state.ready || !el || !state.flow.contains(el) || el.closest('[data-tavlen-generated]')) return null;
    const M = mods.TavlenMenu;
    if (!M) return null;
    const context = menuPlace(event, target);
    // The items read the ribbon's pressed states: bring them to the selection the click left,
    // not the one the last timer saw.
    Ribbon.syncRibbonNow();
    const sel = state.doc.getSelection();
    const link = el.closest('a[href]');
    const facts = { context, selected: context === 'image' || (sel.rangeCount > 0 && !sel.isCollapsed), link: link && state.flow.contains(link) ? link : null, canCite: !!mods.TavlenCiteSidebar };
    const actions = {
      run: (id) => { const c = ribbonControl(id); if (c && !c.disabled) c.click(); },
      blocked: (id) => { const c = ribbonControl(id); return !c || c.disabled ? 'This is not available here.' : false; },
      active: (id) => { const c = ribbonControl(id); return !!c && (c.classList.contains('active') || c.getAttribute('aria-pressed') === 'true'); },
      cut: () => Editing.runEdit('cut', () => state.doc.execCommand('cut')),
      copy: () => { Ribbon.focusText(); try { state.doc.execCommand('copy'); } catch (e) { /* the engine refused the copy: nothing copied */ } },
      paste: (plain) => pasteRoute(plain),
      newLink: () => Insert.openLinkModal('link'),
      editLink: () => Insert.openLinkModal(link && link.classList.contains('doc-button') ? 'button' : 'link', link),
      removeLink: () => Editing.runEdit('link', () => { if (link && state.flow.contains(link)) { while (link.firstChild) link.before(link.firstChild); link.remove(); } }),
      altText: () => { Ribbon.setContext('image'); Ribbon.selectTab('ctx-image'); const a = $('image-alt'); if (a) { a.focus(); a.select(); } },
      select: (what) => selectInTable(target, what),
      cite: () => { const pane = mods.TavlenCiteSidebar; if (pane && pane.open) pane.open({ selection: true }); },
    };
    const reg = mods.TavlenPhoneCommands && mods.TavlenPhoneCommands.registry;
    const items = M.build(reg || null, facts, actions).concat(citationFieldItems(target));
    return withSpelling(event, items);
  }

  // ---- the ribbon's menus ---------------------------------------------------------------------------

  const RIBBON_MENUS = '.ribbon details.group-more, .ribbon details.insert-dropdown, .ribbon details.style-more, .ribbon details.colour-menu';

  function closeRibbonMenus(keep) {
    for (const d of document.querySelectorAll(RIBBON_MENUS)) {
      if (!d.open) continue;
      if (keep && (d === keep || d.contains(keep))) continue;
      d.open = false;
    }
  }

  function placePanel(details, panel, shift) {
    const s = details.querySelector('summary');
    if (!s || !panel) return;
    const r = s.getBoundingClientRect();
    const w = panel.offsetWidth, h = panel.offsetHeight;
    panel.style.position = 'fixed';
    panel.style.left = Math.max(8, Math.min(r.left - shift, root.innerWidth - w - 8)) + 'px';
    panel.style.top = Math.max(8, Math.min(r.bottom + 4, root.innerHeight - h - 8)) + 'px';
    panel.style.right = 'auto';
  }

  function wireRibbonMenus() {
    document.addEventListener('toggle', (e) => {
      const d = e.target;
      if (!(d instanceof HTMLDetailsElement) || !d.open || !d.matches(RIBBON_MENUS)) return;
      closeRibbonMenus(d);
      if (d.matches('.colour-menu')) placePanel(d, d.querySelector('.colour-swatches, .menu-list'), 40);
      if (d.matches('.insert-dropdown')) placePanel(d, d.querySelector('.insert-menu'), 0);
    }, true);
    document.addEventListener('click', (e) => {
      for (const d of document.querySelectorAll(RIBBON_MENUS)) if (d.open && !d.contains(e.target)) d.open = false;
      const b = e.target && e.target.closest ? e.target.closest('details.insert-dropdown button') : null;
      if (b && !b.disabled) b.closest('details.insert-dropdown').open = false;
    });
    document.addEventListener('keydown', (e) => {
      if (e.key !== 'Escape' || e.defaultPrevented) return;
      const open = Array.from(document.querySelectorAll(RIBBON_MENUS)).filter((d) => d.open);
      const inner = open.find((d) => !open.some((o) => o !== d && d.contains(o)));
      if (!inner) return;
      e.preventDefault();
      inner.open = false;
      const s = inner.querySelector('summary');
      if (s) s.focus();
    });
    for (const more of document.querySelectorAll('.ribbon-panel[data-tab="insert"] details.group-more')) {
      more.addEventListener('toggle', () => { if (!more.open) for (const d of more.querySelectorAll('details.insert-dropdown[open]')) d.open = false; });
    }
    root.addEventListener('resize', () => { for (const d of document.querySelectorAll('.ribbon details.insert-dropdown[open]')) d.open = false; });
  }

  // What the other regions may call.
  const Menus = Object.freeze({
    insertPictures, openDictionaries, documentMenu, closeRibbonMenus, wireRibbonMenus,
  });

  // ==== ribbon: its state, colour buttons, icons, the controls' actions, theme and position ==========

  // Many selection changes in a row bring the ribbon up to date once. A timer, not an animation
  // frame: a window the compositor is not drawing gets no frames. The update itself takes a turn
  // of its own, apart from the undo history's read and the layout's slices that fall due with it.
  function scheduleRibbonSync() {
    if (state.ribbonTimer) return;
    state.ribbonTimer = nextTurn.after(16, () => { state.ribbonTimer = 0; syncRibbonState(); });
  }

  // The ribbon brought up to date now, and the update that was coming dropped.
  function syncRibbonNow() {
    nextTurn.cancel(state.ribbonTimer);
    state.ribbonTimer = 0;
    syncRibbonState();
  }
  const updateRibbon = () => syncRibbonState();

  function selectionAnchor() {
    const doc = state.doc;
    const sel = doc && doc.getSelection();
    if (!sel || !sel.rangeCount) return null;
    const n = sel.anchorNode || sel.getRangeAt(0).startContainer;
    const el = n && (n.nodeType === 1 ? n : n.parentElement);
    return el && state.flow.contains(el) ? el : null;
  }

  const GENERIC_FAMILIES = new Set(['serif', 'sans-serif', 'monospace', 'system-ui', 'ui-monospace', 'cursive', 'fantasy']);

  // Written only when it differs: each write makes the engine style and lay out the ribbon again.
  function placeholderText(select, text) {
    const ph = select.querySelector('option[value=""]');
    if (ph && ph.textContent !== text) ph.textContent = text;
  }

  function showFontAtCaret() {
    const el = selectionAnchor();
    const fam = $('font-family');
    const size = $('font-size');
    if (!el || !fam || !size) return;
    const cs = state.doc.defaultView.getComputedStyle(el);
    const family = firstFamily(cs.fontFamily);
    const option = Array.from(fam.options).find((o) => o.value && firstFamily(o.value).toLowerCase() === family.toLowerCase());
    const missing = !!state.installedFonts && !!family && !state.installedFonts.has(family.toLowerCase()) && !GENERIC_FAMILIES.has(family.toLowerCase());
    putProp(fam, 'title', missing ? 'Font family: ' + family + ' is not installed on this computer, so the text is shown in another font' : 'Font family');
    if (option && !missing) { putProp(fam, 'value', option.value); placeholderText(fam, 'Font'); } else { putProp(fam, 'value', ''); placeholderText(fam, family || 'Font'); }
    const pt = Math.round(parseFloat(cs.fontSize) * 0.75 * 2) / 2;
    const match = Array.from(size.options).find((o) => o.value && Number(o.value) === pt);
    if (match) { putProp(size, 'value', match.value); placeholderText(size, 'pt'); } else { putProp(size, 'value', ''); placeholderText(size, pt ? String(pt) : 'pt'); }
  }

  function showSpacingAtCaret() {
    const C = mods.Commands;
    const b = C ? C.selectedBlocks()[0] : null;
    const block = b && !/^(TABLE|UL|OL)$/.test(b.tagName) ? b : null;
    const cs = block ? state.doc.defaultView.getComputedStyle(block) : null;
    const em = cs ? parseFloat(cs.fontSize) || 16 : 16;
    const boxes = [
      { id: 'line-height', word: 'Lines', slack: 0.02, now: () => { const v = parseFloat(cs.lineHeight); return (isFinite(v) ? v : 1.2 * em) / em; }, read: (v) => Number(v), show: (v) => String(Math.round(v * 100) / 100) },
      { id: 'first-line', word: 'Line 1', slack: 0.05, now: () => (parseFloat(cs.textIndent) || 0) / em, read: (v) => (v === '0' ? 0 : parseFloat(v)), show: (v) => (Math.abs(v) < 0.05 ? 'Flush' : Math.round(v * 10) / 10 + ' em') },
      { id: 'space-after', word: 'Space', slack: 0.03, now: () => (parseFloat(cs.marginBottom) || 0) / em, read: (v) => Number(v), show: (v) => Math.round(v * 100) / 100 + ' em' },
    ];
    for (const box of boxes) {
      const sel = $(box.id);
      if (!sel || document.activeElement === sel) continue;
      if (!cs) { sel.value = ''; placeholderText(sel, box.word); continue; }
      const v = box.now();
      const match = Array.from(sel.options).find((o) => o.value !== '' && Math.abs(box.read(o.value) - v) <= box.slack);
      const value = match ? match.value : '';
      if (sel.value !== value) sel.value = value;
      placeholderText(sel, match ? box.word : box.show(v));
    }
  }

  function contextAt() {
    const doc = state.doc;
    const sel = doc && doc.getSelection();
    if (!sel || !sel.rangeCount) return '';
    const r = sel.getRangeAt(0);
    let a = r.commonAncestorContainer;
    if (a.nodeType === 3) a = a.parentElement;
    if (!a || !state.flow.contains(a)) return '';
    if (a.tagName === 'IMG' || a.closest('img') || r.cloneContents().querySelector('img')) return 'image';
    if (a.closest('table')) return 'table';
    if (a.closest('.s-textbox')) return 'textbox';
    return '';
  }

  function setContext(kind) {
    let changed = false;
    for (const tab of document.querySelectorAll('.ribbon-tab[data-context]')) {
      const hide = tab.getAttribute('data-context') !== kind || !kind;
      if (tab.classList.contains('hidden') !== hide) { tab.classList.toggle('hidden', hide); changed = true; }
    }
    const F = mods.RibbonFit;
    if (changed && F && typeof F.relayout === 'function') F.relayout();
  }

  function highlightTab(name) {
    for (const t of document.querySelectorAll('.ribbon-tab[data-tab]')) t.classList.toggle('active', t.dataset.tab === name);
    for (const p of document.querySelectorAll('.ribbon-panel[data-tab]')) p.classList.toggle('active', p.dataset.tab === name);
  }

  function selectTab(name) {
    if (name === 'file') { FilePage.showBackstage('info'); return; }
    state.tabBeforeFile = null;
    FilePage.hideBackstage();
    highlightTab(name);
    const F = mods.RibbonFit;
    if (F && typeof F.relayout === 'function') F.relayout();
  }

  function markPicked() {
    const sel = state.doc.getSelection();
    let picked = null;
    if (sel && sel.rangeCount) {
      const r = sel.getRangeAt(0);
      if (r.startContainer === r.endContainer && r.endOffset === r.startOffset + 1) {
        const n = r.startContainer.childNodes[r.startOffset];
        if (n && n.tagName === 'IMG') picked = n;
      }
    }
    // Only the picture marked here can carry the mark: a search of the whole flow for it cost a
    // long document some milliseconds at every key.
    const was = state.pickedImg;
    if (was && was !== picked) was.removeAttribute('data-tavlen-picked');
    if (picked) picked.setAttribute('data-tavlen-picked', '1');
    state.pickedImg = picked;
    const group = $('image-order-group');
    if (group) group.classList.toggle('hidden', !(picked && picked.closest('.s-gallery')));
    return picked;
  }

  function syncRibbonState() {
    const C = mods.Commands;
    const P = mods.Paginate;
    if (!state.ready || !state.doc || !state.flow || !C) return;
    showFontAtCaret();
    showSpacingAtCaret();
    const picked = markPicked();
    setContext(contextAt());
    const style = C.currentStyle();
    putText($('status-style'), style && C.BLOCK_STYLES[style] ? C.BLOCK_STYLES[style].label : '');
    const blocks = C.selectedBlocks();
    const kwn = $('chk-keep-with-next');
    if (kwn) {
      const first = blocks[0];
      if (first && P && P.keepWithNext(first) && !first.hasAttribute('data-keep-with-next')) {
        putProp(kwn, 'checked', true); putProp(kwn, 'disabled', true); putProp(kwn, 'title', 'A heading always keeps with the paragraph after it');
      } else {
        putProp(kwn, 'disabled', false); putProp(kwn, 'title', 'Keep this paragraph on the same page as the next one');
        putProp(kwn, 'checked', C.blocksHave('data-keep-with-next'));
      }
    }
    const kt = $('chk-keep-together');
    putProp(kt, 'checked', C.blocksHave('data-keep-together'));
    for (const el of document.querySelectorAll('[data-style]')) el.classList.toggle('active', el.getAttribute('data-style') === style);
    if (blocks[0]) {
      let a = state.doc.defaultView.getComputedStyle(blocks[0]).textAlign;
      if (a === 'start' || a === '-webkit-auto') a = 'left';
      if (a === 'end') a = 'right';
      for (const [id, v] of [['btn-align-left', 'left'], ['btn-align-center', 'center'], ['btn-align-right', 'right'], ['btn-align-justify', 'justify']]) {
        const b = $(id);
        if (b) b.classList.toggle('active', a === v);
      }
    }
    for (const [id, cmd] of [['btn-bold', 'bold'], ['btn-italic', 'italic'], ['btn-underline', 'underline']]) {
      const b = $(id);
      if (!b) continue;
      if (picked) { b.classList.remove('active'); continue; }
      try { b.classList.toggle('active', state.doc.queryCommandState(cmd)); } catch (e) { /* a command the engine does not know: the button is left as it is */ }
    }
    Painting.updatePageStatus();
    const V = mods.TavlenView;
    if (V) { try { V.follow(); } catch (e) { fault('view', e); /* the view stays */ } }
  }

  async function loadInstalledFonts() {
    let list = null;
    try { list = await Services.invoke('list_system_fonts', {}); } catch (e) { /* no list from the host: the font list stays as built */ list = null; }
    if (!Array.isArray(list) || !list.length) return;
    const families = list.map((f) => (typeof f === 'string' ? f : f && f.family)).filter((f) => typeof f === 'string' && f);
    if (!families.length) return;
    if (!families.some((f) => f.toLowerCase() === 'noto sans')) families.unshift('Noto Sans');
    state.installedFonts = new Set(families.map((f) => f.toLowerCase()));
    const sel = $('font-family');
    const ph = sel.querySelector('option[value=""]');
    sel.textContent = '';
    const placeholder = ph || document.createElement('option');
    placeholder.value = '';
    if (!ph) placeholder.textContent = 'Font';
    sel.appendChild(placeholder);
    for (const f of families) {
      const o = document.createElement('option');
      o.value = "'" + f.replace(/'/g, "\\'") + "'";
      o.textContent = f;
      sel.appendChild(o);
    }
    showFontAtCaret();
  }

  // ---- colour buttons -------------------------------------------------------------------------------

  const PALETTES = [
    { button: 'btn-text-colour', box: 'text-colour-swatches', menu: 'text-colour-menu', label: 'colour', word: 'text', apply: (c) => mods.Commands.textColour(c),
      swatches: [['Red', '#c62828'], ['Blue', '#1f5fae'], ['Green', '#2e7d32'], ['Orange', '#e65100'], ['Purple', '#6a1b9a'], ['Teal', '#00796b'], ['Grey', '#5b6270'], ['Black', '#16181d']],
      none: ['btn-text-colour-auto', 'Automatic', '#16181d'] },
    { button: 'btn-highlight', box: 'highlight-swatches', menu: 'highlight-menu', label: 'highlight', word: 'highlight', apply: (c) => mods.Commands.highlight(c),
      swatches: [['Yellow', '#fff176'], ['Green', '#b9f6ca'], ['Cyan', '#b2ebf2'], ['Pink', '#f8bbd0'], ['Orange', '#ffcc80'], ['Violet', '#d1c4e9'], ['Grey', '#e0e0e0'], ['Red', '#ffab91']],
      none: ['btn-highlight-none', 'No highlight', 'transparent'] },
  ];

  function wirePalettes(on) {
    for (const p of PALETTES) {
      const button = $(p.button), box = $(p.box);
      if (!button || !box) continue;
      let current = p.swatches[0][1];
      const paint = () => {
        button.style.setProperty('--split-colour', current);
        for (const s of box.querySelectorAll('.colour-swatch')) s.setAttribute('aria-pressed', s.getAttribute('data-colour') === current ? 'true' : 'false');
      };
      box.textContent = '';
      for (const [name, colour] of p.swatches) {
        const s = document.createElement('button');
        s.className = 'colour-swatch';
        s.id = p.button + '-' + name.toLowerCase().replace(/ /g, '-');
        s.setAttribute('data-colour', colour);
        s.style.background = colour;
        s.title = name;
        s.setAttribute('aria-label', name + ' ' + p.word);
        on(s, button.getAttribute('data-feature'), p.label, () => { current = colour; paint(); const m = $(p.menu); if (m) m.open = false; p.apply(colour); });
        box.appendChild(s);
      }
      const none = document.createElement('button');
      none.className = 'colour-none';
      none.id = p.none[0];
      none.textContent = p.none[1];
      on(none, button.getAttribute('data-feature'), p.label, () => { const m = $(p.menu); if (m) m.open = false; p.apply(p.none[2]); });
      box.appendChild(none);
      on(button, button.getAttribute('data-feature'), p.label, () => p.apply(current));
      paint();
    }
  }

  // ---- icons ----------------------------------------------------------------------------------------

  const ICONS_REPLACE = [
    ['btn-cut', 'cut'], ['btn-copy', 'copy'], ['btn-paste', 'paste'], ['btn-paste-plain', 'pastePlain'], ['btn-undo', 'undo'],
    ['btn-redo', 'redo'], ['btn-bold', 'bold'], ['btn-italic', 'italic'], ['btn-underline', 'underline'], ['btn-strike', 'strike'],
    ['btn-clear-format', 'clear'], ['btn-superscript', 'superscript'], ['btn-subscript', 'subscript'], ['btn-align-left', 'alignLeft'],
    ['btn-align-center', 'alignCenter'], ['btn-align-right', 'alignRight'], ['btn-align-justify', 'justify'], ['btn-bullets', 'bullets'],
    ['btn-numbering', 'numbering'], ['btn-indent-more', 'indentMore'], ['btn-indent-less', 'indentLess'], ['btn-edit-header', 'header'],
    ['btn-edit-footer', 'footer'], ['btn-format-painter', 'painter'], ['page-view-prev', 'pagePrevious'], ['page-view-next', 'pageNext'],
    ['select-icon', 'select'], ['btn-find', 'find'], ['btn-find-2', 'replace'],
  ];
  const ICONS_KEEP = [
    ['btn-insert-image', 'image'], ['btn-insert-table', 'table'], ['btn-insert-rule', 'hr'], ['btn-insert-link', 'link'], ['btn-toc', 'tocPage'],
    ['btn-toc-refresh', 'refresh'], ['btn-comment-new', 'commentAdd'], ['btn-comment-prev', 'commentPrevious'], ['btn-comment-next', 'commentNext'],
    ['btn-comments-pane', 'comments'], ['btn-comment-delete', 'commentDelete'], ['btn-track', 'trackChanges'], ['btn-change-accept', 'acceptChange'],
    ['btn-change-reject', 'rejectChange'], ['btn-change-prev', 'changePrevious'], ['btn-change-next', 'changeNext'], ['btn-change-accept-all', 'acceptAll'],
    ['btn-change-reject-all', 'rejectAll'], ['btn-cite-insert', 'citation'], ['btn-cite-bibliography', 'bibliography'], ['btn-footnote-2', 'endnote'],
    ['btn-reference-footnote', 'footnoteMark'], ['btn-row-above', 'rowAbove'], ['btn-row-below', 'rowBelow'], ['btn-col-left', 'columnLeft'],
    ['btn-col-right', 'columnRight'], ['btn-row-delete', 'deleteRow'], ['btn-col-delete', 'deleteColumn'], ['btn-table-delete', 'tableDelete'],
    ['btn-cell-merge', 'cellMerge'], ['btn-cell-split', 'cellSplit'], ['btn-row-header', 'rowHeader'], ['btn-image-left', 'pictureAlignLeft'],
    ['btn-image-center', 'pictureAlignCenter'], ['btn-image-right', 'pictureAlignRight'], ['btn-image-earlier', 'pictureEarlier'],
    ['btn-image-later', 'pictureLater'], ['btn-image-delete', 'pictureDelete'], ['btn-word-count', 'wordCount'], ['btn-theme', 'theme'],
    ['btn-save', 'save'], ['btn-open', 'open'], ['btn-export-pdf', 'exportPdf'], ['btn-page-setup', 'pageSetup'], ['btn-save-as', 'folderExport'],
    ['btn-zoom-in', 'zoomIn'], ['btn-zoom-out', 'zoomOut'], ['btn-view-scroll', 'continuousScroll'], ['btn-view-pages', 'singlePage'],
    ['btn-view-two', 'twoPages'], ['btn-home-find', 'find'], ['btn-home-replace', 'replace'],
    // Tiles of the ribbon that would otherwise be a bare word.
    ['btn-insert-svg', 'shape'], ['btn-insert-gallery', 'elements'], ['btn-insert-button', 'rectangle'], ['btn-insert-card', 'front'],
    ['btn-insert-textbox', 'textBox'], ['btn-insert-badge', 'tag'], ['btn-insert-accordion', 'down'], ['btn-insert-anchor', 'bookmark'],
    ['btn-insert-code', 'codeBlock'], ['btn-insert-equation', 'fnMath'], ['btn-cross-reference', 'link'], ['btn-insert-caption', 'text'],
    ['btn-dictionaries', 'spelling'], ['btn-protect-form', 'section'], ['btn-unprotect-form', 'external'], ['btn-wrap-inline', 'alignLeft'],
    ['btn-wrap-square', 'pictureAlignLeft'], ['btn-wrap-top-bottom', 'pictureAlignCenter'], ['btn-wrap-behind', 'back'], ['btn-wrap-front', 'front'],
    ['btn-box-wrap-square', 'pictureAlignLeft'], ['btn-box-wrap-top-bottom', 'pictureAlignCenter'], ['btn-box-wrap-behind', 'back'],
    ['btn-box-wrap-front', 'front'], ['btn-box-delete', 'trash'], ['btn-image-uncrop', 'fullExtent'],
  ];

  function applyIcons() {
    const I = mods.Icons;
    if (!I) return;
    for (const [id, name] of ICONS_REPLACE) I.apply(id, name);
    for (const [id, name] of ICONS_KEEP) I.apply(id, name, { keepText: true });
    for (const slot of document.querySelectorAll('.tile-icon[data-icon]')) {
      const svg = I.ICONS[slot.getAttribute('data-icon')];
      if (svg) slot.innerHTML = svg;
    }
    for (const more of document.querySelectorAll('.group-more > summary')) more.setAttribute('aria-label', more.getAttribute('title') || 'More');
  }

  // ---- wiring the ribbon ----------------------------------------------------------------------------

  function wireRibbon() {
    const C = mods.Commands;
    for (const tab of document.querySelectorAll('.ribbon-tab[data-tab]')) tab.addEventListener('click', () => selectTab(tab.dataset.tab));

    // A control that changes the document: its format must carry the feature, and the change is
    // one step of undo. Presses never take the caret out of the text.
    const on = (el, feature, label, fn, event) => {
      if (typeof el === 'string') el = $(el);
      if (!el) return;
      if (el.tagName === 'BUTTON') el.addEventListener('mousedown', (e) => e.preventDefault());
      el.addEventListener(event || 'click', (e) => {
        if (feature && !Services.featureAllowed(feature)) return;
        Editing.runEdit(label, fn, [e]);
      });
    };
    const feat = (id) => { const el = $(id); return el ? el.getAttribute('data-feature') : null; };
    const plain = (id, fn, event) => { const el = $(id); if (el) el.addEventListener(event || 'click', fn); };
    const closeMenu = (id) => { const m = $(id); if (m) m.open = false; };
    // A row of the table: a change to the document (bound with on) or a plain action.
    const edit = (feature, label, fn, event) => ({ edit: true, feature, label, fn, event });
    const act = (fn, event) => ({ fn, event });

    const pasteHint = () => Services.toast('Use Ctrl+V to paste, or Ctrl+Shift+V for plain text. The clipboard is only readable from a keystroke.');
    const pastePlainNow = async () => {
      closeMenu('paste-menu');
      if (Editing.phonePasteActive()) { Editing.pasteRoute(true); return; }
      let text = '';
      // An unreadable clipboard is told as an empty one: the hint below says how to paste.
      try { text = root.navigator.clipboard && root.navigator.clipboard.readText ? await root.navigator.clipboard.readText() : ''; } catch (e) { /* the engine refused to read the clipboard */ text = ''; }
      if (!text) { pasteHint(); return; }
      Editing.runEdit('paste', () => Editing.insertPlainText(text));
    };
    const each = (ids, row) => Object.fromEntries(ids.map((id) => [id, row(id)]));

    // Every control of the ribbon and its dialogs that has an id: id -> what it does.
    const CONTROLS = {
      // Home
      'btn-cut': edit(null, 'cut', () => state.doc.execCommand('cut')),
      'btn-copy': act(() => { try { state.doc.execCommand('copy'); } catch (e) { /* the engine refused the copy: nothing copied */ } }),
      'btn-paste': act(() => (Editing.phonePasteActive() ? Editing.pasteRoute(false) : pasteHint())),
      'btn-paste-keep': act(() => { closeMenu('paste-menu'); if (Editing.phonePasteActive()) Editing.pasteRoute(false); else pasteHint(); }),
      'btn-paste-plain': act(pastePlainNow),
      'btn-paste-text': act(pastePlainNow),
      'btn-undo': act(Editing.undo),
      'btn-redo': act(Editing.redo),
      'btn-home-find': act(() => Editing.openFind('find-what')),
      'btn-home-replace': act(() => Editing.openReplace()),
      'select-menu': act((e) => {
        const v = e.target.value;
        e.target.value = '';
        if (!state.ready) return;
        if (v === 'all') { C.selectAll(); focusText(); syncRibbonState(); }
        if (v === 'similar') {
          const r = C.selectSimilar();
          focusText();
          syncRibbonState();
          if (!r.count) { Services.toast('Nothing here is formatted like the block the caret is in.'); return; }
          let text = (r.count === 1 ? 'One block' : r.count + ' blocks') + ' selected.';
          if (r.elsewhere) text += ' ' + r.elsewhere + ' more like it are elsewhere in the document, and a selection can only hold one run.';
          Services.toast(text);
        }
      }, 'change'),
      'font-family': edit('font', 'font', () => C.fontFamily($('font-family').value), 'change'),
      'font-size': edit('font', 'size', () => C.fontSize($('font-size').value), 'change'),
      ...Object.fromEntries([['btn-bold', 'bold'], ['btn-italic', 'italic'], ['btn-underline', 'underline'], ['btn-strike', 'strike'], ['btn-superscript', 'superscript'], ['btn-subscript', 'subscript']]
        .map(([id, label]) => [id, edit(feat(id), label, () => C[label]())])),
      'btn-clear-format': edit(null, 'clear', () => C.clearFormat()),
      ...Object.fromEntries([['btn-align-left', 'left'], ['btn-align-center', 'center'], ['btn-align-right', 'right'], ['btn-align-justify', 'justify']]
        .map(([id, how]) => [id, edit('alignment', 'align', () => C.align(how))])),
      'btn-bullets': edit('bullet-list', 'list', () => C.toggleList('bullet')),
      'btn-numbering': edit('numbered-list', 'list', () => C.toggleList('ordered')),
      'btn-indent-more': edit('indent', 'indent', () => C.indent(2)),
      'btn-indent-less': edit('indent', 'indent', () => C.indent(-2)),

      // Insert
      'btn-columns-two': edit('columns', 'columns', () => { closeMenu('insert-columns'); C.insertColumns(2); }),
      'btn-columns-three': edit('columns', 'columns', () => { closeMenu('insert-columns'); C.insertColumns(3); }),
      'btn-columns-left': edit('sidebar', 'columns', () => { closeMenu('insert-columns'); C.insertSidebar('left'); }),
      'btn-columns-right': edit('sidebar', 'columns', () => { closeMenu('insert-columns'); C.insertSidebar('right'); }),
      'btn-columns-custom': act(() => { closeMenu('insert-columns'); Insert.openColumnsDialog(); }),
      'btn-insert-rule': edit('horizontal-rule', 'rule', () => C.insertRule()),
      'btn-line-break': edit('line-break', 'line break', () => state.doc.execCommand('insertLineBreak')),
      'btn-section-break': edit('section-break', 'section break', () => {
        const B = mods.BlockIds;
        let id;
        // No id from the block ids: the time-based id below stands in.
        try { id = B && B.mint ? B.mint() : null; } catch (e) { /* no secure random source */ id = null; }
        if (!id) id = 'S' + Date.now().toString(36);
        const sections = Object.assign({}, state.manifest.sections || {});
        sections[id] = { break: 'nextPage' };
        state.manifest.sections = sections;
        C.insertPageBreak(id);
      }),
      'btn-page-break': edit('page-break', 'break', () => C.insertPageBreak()),
      'btn-insert-image': act(() => Insert.insertPicture()),
      'btn-insert-svg': act(() => Insert.insertPicture({ name: 'SVG drawings', extensions: ['svg'] })),
      'btn-insert-gallery': act(() => Insert.insertGalleryFromFiles()),
      'btn-insert-table': act(() => Services.openModal('modal-table')),
      'table-ok': edit('table', 'table', () => {
        const n = (id) => { const v = parseInt($(id).value, 10); return isFinite(v) ? v : 3; };
        C.insertTable(n('table-rows'), n('table-cols'), $('table-header').checked);
        Services.closeModal('modal-table');
      }),
      ...each(['btn-chart-bar', 'btn-chart-line', 'btn-chart-pie', 'btn-chart-area', 'btn-chart-column', 'btn-chart-more'],
        (id) => act(() => { closeMenu('insert-chart'); const D = mods.TavlenDialogs; if (D && D.chart) D.chart(null, id.replace('btn-chart-', '')); })),
      'btn-insert-button': act(() => Insert.openLinkModal('button')),
      'btn-insert-card': edit('card', 'card', () => C.insertCard()),
      'btn-insert-textbox': act(() => { if (!Services.featureAllowed('text-box')) return; Editing.runEdit('text box', () => { C.insertTextBox('square', Insert.applyWrap); }); setContext('textbox'); }),
      ...Insert.pictureToolRows(edit, act),
      'btn-insert-badge': edit('badge', 'badge', () => C.insertBadge()),
      'btn-insert-accordion': edit('accordion', 'accordion', () => C.insertAccordion()),
      'insert-date': act((e) => {
        const v = e.target.value;
        e.target.value = '';
        if (!v || !Services.featureAllowed('date-field')) return;
        Editing.runEdit('date', () => C.insertDate(v === 'live', (state.manifest && state.manifest.lang) || ''));
      }, 'change'),
      'btn-insert-link': act(() => Insert.openLinkModal('link')),
      'link-ok': act(Insert.applyLinkModal),
      'btn-insert-anchor': act(() => {
        const sel = state.doc ? state.doc.getSelection() : null;
        $('anchor-name').value = (sel ? sel.toString() : '').trim().slice(0, 40);
        Insert.showAnchorPreview();
        Services.openModal('modal-anchor');
      }),
      'anchor-name': act(Insert.showAnchorPreview, 'input'),
      'anchor-ok': act(() => {
        if (!Services.featureAllowed('anchor')) return;
        const a = Editing.runEdit('anchor', () => C.insertAnchor($('anchor-name').value));
        Services.closeModal('modal-anchor');
        if (a) Services.toast('Anchor added: link to it with #' + a.id, 'success');
      }),
      'btn-insert-code': edit('code-block', 'code', () => {
        const pre = state.doc.createElement('pre');
        pre.className = 's-code';
        pre.appendChild(state.doc.createElement('br'));
        C.insertBlock(pre);
        Caret.setCaret(pre, 0);
      }),
      'btn-insert-equation': act(() => Insert.openEquationDialog(null)),
      'equation-ok': act(Insert.applyEquationDialog),
      'equation-tex': act(Insert.showEquationPreview, 'input'),
      'equation-preset': act(Insert.chooseEquationPreset, 'change'),

      // Layout
      'page-size': act(() => SetUp.setPage({ size: $('page-size').value }), 'change'),
      'page-orientation': act(() => SetUp.setPage({ orientation: $('page-orientation').value }), 'change'),
      'page-margins': act(() => {
        const v = $('page-margins').value;
        if (v === 'custom') { SetUp.fillSetupDialog(); Services.openModal('modal-setup'); SetUp.syncMarginControl(); return; }
        SetUp.setPage({ margins: v.split(',').map(Number) });
      }, 'change'),
      'btn-page-setup': act(() => { SetUp.fillSetupDialog(); Services.openModal('modal-setup'); }),
      'setup-ok': act(() => {
        const m = ['top', 'right', 'bottom', 'left'].map((s) => { const v = Number($('setup-' + s).value); return isFinite(v) ? v : 0; });
        SetUp.setPage({ margins: m });
        Services.closeModal('modal-setup');
      }),
      'line-height': edit('line-spacing', 'spacing', () => C.lineHeight($('line-height').value), 'change'),
      'first-line': edit('first-line-indent', 'indent', () => C.firstLine($('first-line').value), 'change'),
      'space-after': edit('space-after', 'spacing', () => C.spaceAfter($('space-after').value), 'change'),
      'numbering-mode': act((e) => {
        const v = e.target.value;
        e.target.value = '';
        if (!v || !Services.featureAllowed('list-restart')) return;
        const n = Editing.runEdit('numbering', () => C.numbering(v));
        if (!n) Services.toast('Put the caret in a numbered list first');
      }, 'change'),
      'chk-keep-with-next': edit('keep-lines', 'keep', () => C.keepWithNext($('chk-keep-with-next').checked), 'change'),
      'chk-keep-together': edit('keep-lines', 'keep', () => C.keepTogether($('chk-keep-together').checked), 'change'),
      'header-text': act(() => SetUp.setFurnitureLine('header', $('header-text').value), 'input'),
      'footer-text': act(() => SetUp.setFurnitureLine('footer', $('footer-text').value), 'input'),
      'page-numbers': act(() => SetUp.setPageNumbers($('page-numbers').checked), 'change'),
      'different-first': act(() => SetUp.setFurniture('differentFirstPage', $('different-first').checked), 'change'),
      'different-odd-even': act(() => SetUp.setFurniture('differentOddEven', $('different-odd-even').checked), 'change'),
      'print-backgrounds': act(() => SetUp.setFurniture('printBackgrounds', $('print-backgrounds').checked), 'change'),
      'btn-edit-header': act(() => SetUp.openFurnitureDialog('header', Painting.currentPage() - 1)),
      'btn-edit-footer': act(() => SetUp.openFurnitureDialog('footer', Painting.currentPage() - 1)),
      'furniture-role': act(() => SetUp.loadFurnitureIntoDialog($('furniture-role').value), 'change'),
      'furniture-ok': act(SetUp.applyFurnitureDialog),
      'furniture-reset': act(SetUp.resetFurnitureDialog),

      // References
      'btn-toc': act(() => { if (Services.featureAllowed('contents')) Insert.insertContents(); }),
      'btn-toc-refresh': act(() => { if (state.ready) Painting.repaginate(); }),
      'btn-cite-insert': act(() => { const S = mods.TavlenCiteSidebar; if (S && S.open) S.open(); }),
      'btn-cite-bibliography': act(() => { const S = mods.TavlenCiteSidebar; if (S && S.insertBibliography) S.insertBibliography(); }),
      'btn-reference-footnote': act(() => Insert.insertNote('foot')),
      'btn-footnote-2': act(() => Insert.insertNote('end')),
      'btn-insert-caption': act(() => { $('caption-text').value = ''; Services.openModal('modal-caption', 'caption-text'); }),
      'caption-ok': act(() => {
        const L = mods.Live;
        if (!Services.featureAllowed('caption')) return;
        if (L) Editing.runEdit('caption', () => L.insertCaption(state.flow, state.doc, $('caption-kind').value, $('caption-text').value));
        Services.closeModal('modal-caption');
      }),
      'btn-cross-reference': act(Insert.openXrefDialog),
      'xref-ok': act(() => {
        const L = mods.Live;
        const target = $('xref-target').value;
        if (target && L && Services.featureAllowed('cross-reference')) Editing.runEdit('cross-reference', () => L.insertXref(state.flow, state.doc, target, $('xref-show').value, pageLabelOf));
        Services.closeModal('modal-xref');
      }),

      // Review
      'btn-word-count': act(() => { const wc = C.wordCount(); Services.toast(wordsText(wc.words) + ', ' + countText(wc.chars, 'character', 'characters') + ', ' + countText(state.pages, 'page', 'pages'), 'info'); }),
      'spellcheck': act(() => SetUp.applySpelling(), 'change'),
      'btn-dictionaries': act(Menus.openDictionaries),
      'doc-language': act(() => { if (Services.featureAllowed('document-language')) SetUp.setLanguage($('doc-language').value); }, 'change'),
      'changes-final': act(() => { if (state.doc) { state.doc.body.classList.toggle('changes-final', $('changes-final').checked); Painting.repaginate(); } }, 'change'),
      'embed-selected-font': act(() => {
        if (!Services.featureAllowed('font-embedding')) return;
        state.manifest.fontEmbedding = { embedSelected: $('embed-selected-font').checked };
        Services.markDirty(true);
      }, 'change'),
      ...each(['btn-find', 'btn-find-2'], () => act(() => Editing.openFind('find-what'))),
      'find-next': act(() => Editing.findNext(false)),
      'find-replace': act(() => Editing.findNext(true)),
      'find-replace-all': act(Editing.replaceAll),
      'section-ok': act(Insert.applySectionDialog),
      'section-remove': act(Insert.removeSectionBreak),
      'note-ok': act(Insert.applyNoteEditor),

      // View
      'zoom-slider': act((e) => Zoom.setZoom(Number(e.target.value) / 100), 'input'),
      'zoom-select': act((e) => { const v = e.target.value; if (v === 'fit' || v === 'page') Zoom.setZoom(v); else if (v) Zoom.setZoom(Number(v)); }, 'change'),
      'btn-zoom-in': act(() => Zoom.setZoom(Math.round((state.zoom + 0.1) * 100) / 100)),
      'btn-zoom-out': act(() => Zoom.setZoom(Math.round((state.zoom - 0.1) * 100) / 100)),
      'show-outline': act((e) => {
        $('doc-panel').classList.toggle('hidden', !e.target.checked);
        const h = $('outline-handle');
        if (h) h.classList.toggle('hidden', !e.target.checked);
        Zoom.applyZoom();
      }, 'change'),
      'show-margins': act(() => Painting.paintPages(GAP), 'change'),
      'ribbon-bottom': act((e) => setRibbonPosition(e.target.checked ? 'bottom' : 'top'), 'change'),
      'btn-theme': act(toggleTheme),

      // Table
      ...Object.fromEntries([['btn-row-above', 'row', 'before', 'row'], ['btn-row-below', 'row', 'after', 'row'], ['btn-col-left', 'col', 'before', 'column'],
        ['btn-col-right', 'col', 'after', 'column'], ['btn-row-delete', 'delrow', null, 'row'], ['btn-col-delete', 'delcol', null, 'column'], ['btn-table-delete', 'deltable', null, 'table'],
        ['btn-cell-merge', 'merge', null, 'cells'], ['btn-cell-split', 'split', null, 'cells'], ['btn-row-header', 'header', null, 'header row']]
        .map(([id, kind, where, label]) => [id, act(() => Insert.tableOp(kind, where, label))])),

      'import-notes-ok': act(() => Services.closeModal('modal-import-notes')),
      'not-opened-ok': act(() => Services.closeModal('modal-not-opened')),
    };
    for (const [id, c] of Object.entries(CONTROLS)) {
      if (c.edit) on(id, c.feature, c.label, c.fn, c.event); else plain(id, c.fn, c.event);
    }

    // Controls found by what they are rather than by id.
    for (const el of document.querySelectorAll('.style-tile[data-style]')) on(el, 'paragraph-styles', 'style', () => C.applyStyle(el.dataset.style));
    const styleMenu = $('style-menu');
    if (styleMenu) {
      styleMenu.textContent = '';
      for (const name of ['h4', 'h5', 'h6', 'quote', 'code', 'caption']) {
        const b = document.createElement('button');
        b.id = 'btn-style-' + name;
        b.className = 'style-menu-item s-' + name;
        b.setAttribute('data-style', name);
        b.textContent = C.BLOCK_STYLES[name].label;
        on(b, 'paragraph-styles', 'style', () => { closeMenu('style-more'); C.applyStyle(name); });
        styleMenu.appendChild(b);
      }
    }
    wirePalettes(on);
    Editing.wireFormatPainter();
    for (const b of document.querySelectorAll('[data-close]')) b.addEventListener('click', () => { const m = b.closest('.modal'); if (m) m.classList.add('hidden'); });
    keysBackAfterDialogs();

    Menus.wireRibbonMenus();
    wireDialogs();
    const RC = mods.QueltRibbonCollapse;
    if (RC && typeof RC.init === 'function') state.ribbonCollapse = RC.init({ storageKey: RIBBON_COLLAPSED_KEY });
    const F = mods.RibbonFit;
    if (F && typeof F.relayout === 'function') F.relayout(); else { fitPanels(); root.addEventListener('resize', fitPanels); }
  }

  // The chart and columns dialogs and the symbol menu, told what they need of the page.
  function wireDialogs() {
    const D = mods.TavlenDialogs;
    if (!D || typeof D.init !== 'function') return;
    D.init({
      $, ready: () => !!(state.ready && state.doc && state.flow), flow: () => state.flow, commands: () => mods.Commands,
      charts: () => mods.TavlenCharts, runEdit: Editing.runEdit, openModal: Services.openModal, closeModal: Services.closeModal,
      typeText: (text) => state.doc.execCommand('insertText', false, text),
    });
    D.wire();
  }

  // Without the fitting engine a panel wider than the window scrolls sideways.
  function fitPanels() {
    for (const p of document.querySelectorAll('.ribbon-panel')) {
      p.classList.remove('ribbon-overflowing');
      if (p.scrollWidth > p.clientWidth + 1) p.classList.add('ribbon-overflowing');
    }
  }

  function focusText() {
    try { state.doc.defaultView.focus(); } catch (e) { /* a frame being replaced refuses the focus: it stays where it is */ }
    try { state.flow.focus({ preventScroll: true }); } catch (e) { /* a frame being replaced refuses the focus: it stays where it is */ }
  }

  // A dialog that held the keys gives them back to the text when it closes, however it closes
  // (its button, Cancel, Escape): hidden, it would leave them going nowhere. Not while another
  // dialog or the File page is up, which keep them.
  function keysBackAfterDialogs() {
    if (!root.MutationObserver) return;
    const watch = new root.MutationObserver((records) => {
      for (const r of records) {
        const m = r.target;
        if (!m.classList.contains('hidden')) continue;
        const a = document.activeElement;
        if (a && a !== document.body && !m.contains(a)) continue;
        if (document.querySelector('.modal:not(.hidden)') || FilePage.backstageOpen() || !state.flow) continue;
        focusText();
      }
    });
    for (const m of document.querySelectorAll('.modal')) watch.observe(m, { attributes: true, attributeFilter: ['class'] });
  }

  function setRibbonPosition(where) {
    const bottom = where === 'bottom';
    $('editor').classList.toggle('ribbon-bottom', bottom);
    const box = $('ribbon-bottom');
    if (box) box.checked = bottom;
    Services.storage.set(RIBBON_KEY, bottom ? 'bottom' : 'top');
  }

  function toggleTheme() {
    const dark = document.documentElement.getAttribute('data-theme') !== 'dark';
    if (dark) document.documentElement.setAttribute('data-theme', 'dark'); else document.documentElement.removeAttribute('data-theme');
    Services.storage.set(THEME_KEY, dark ? 'dark' : '');
    Services.setButtonLabel('btn-theme', dark ? 'Light mode' : 'Dark mode');
  }

  // What the other regions may call.
  const Ribbon = Object.freeze({
    scheduleRibbonSync, syncRibbonNow, updateRibbon, markPicked, setContext, selectTab, syncRibbonState, loadInstalledFonts, applyIcons,
    wireRibbon, focusText, setRibbonPosition,
  });

  // ==== opening: putting a document on screen, opening, importing, new documents, recent files =======

  function vocabulary() {
    const F = mods.QueltFormats;
    return F ? F.vocabulary('tavlen') : null;
  }

  // The flow's markup as a save writes it, block by block: each block's own is kept until the
  // block changes, so a snapshot of a long document costs the blocks an edit touched. A layout
  // pass changes the flow's nodes (cuts, spacers, wrappers) but never the markup written, so its
  // changes are passed over: `note` counts what came before a pass, `skip` drops what it did.
  // A wrapper's markup is kept as well, so that a snapshot steps over the wrappers nothing
  // touched instead of over every block.
  const blockMarkup = (() => {
    let flow = null, watch = null, kept = new WeakMap(), keptGroups = new WeakMap(), changes = new WeakMap();
    // The last markup read and each block's place in it, while nothing has changed since.
    let last = null;
    const bump = (el) => changes.set(el, (changes.get(el) || 0) + 1);
    // Changes are counted on the block they fall in, a cut block's on its first piece, and on
    // every wrapper around them.
    const forget = (records) => {
      const P = mods.Paginate;
      for (const r of records) {
        // A wrapper going to rest or waking changes no markup.
        if (r.type === 'attributes' && P.isGroup(r.target)) continue;
        last = null;
        const b = P.headOf(flow, r.target);
        if (b) bump(b);
        for (let n = r.target; n && n !== flow; n = n.parentNode) if (P.isGroup(n)) bump(n);
      }
    };
    const count = (el) => changes.get(el) || 0;
    // The layout's own changes leave the markup as it was, but when it moves a block in or out of
    // a wrapper that wrapper's kept markup no longer holds. Its spacers and the pieces of its cut
    // blocks come and go unread: a cut block writes whole from its first piece.
    const holdsBlock = (nodes) => Array.prototype.some.call(nodes, (n) => !layoutPiece(n));
    const moved = (records) => {
      const P = mods.Paginate;
      for (const r of records) {
        if (r.type !== 'childList' || !P.isGroup(r.target) || !(holdsBlock(r.addedNodes) || holdsBlock(r.removedNodes))) continue;
        for (let n = r.target; n && n !== flow; n = n.parentNode) if (P.isGroup(n)) bump(n);
      }
    };
    // A text node as the markup writes it.
    const escapeText = (t) => (/[&<>\u00a0]/.test(t) ? t.replace(/&/g, '&amp;').replace(/\u00a0/g, '&nbsp;').replace(/</g, '&lt;').replace(/>/g, '&gt;') : t);
    // Tabs are written without the widths the layout gave them.
    const written = (nodes) => {
      const box = state.doc.createElement('div');
      for (const n of nodes) box.appendChild(n.cloneNode(true));
      mods.Paginate.normalise(box);
      const TT = mods.TavlenTabs;
      return TT && TT.plain ? TT.plain(box.innerHTML) : box.innerHTML;
    };
    // The markup of `nodes`, a run of the flow's nodes with its wrappers read through that no
    // cut block crosses the ends of; each written block's first node goes into `heads`, and
    // where its markup begins into `starts`.
    const writeNodes = (nodes, heads, starts) => {
      let out = '';
      for (let i = 0; i < nodes.length; i++) {
        const n = nodes[i];
        if (n.nodeType === 3) { out += escapeText(n.data); continue; }
        if (n.nodeType !== 1) { out += written([n]); continue; }
        if (n.hasAttribute('data-tavlen-generated')) continue;
        heads.push(n);
        starts.push(out.length);
        let chain = null, texts = [];
        // A block cut at page ends is written whole: its first piece with the rest joined in.
        if (n.hasAttribute('data-tavlen-cut')) {
          const between = [];
          let j = i + 1, end = i + 1;
          chain = [n];
          for (; j < nodes.length; j++) {
            const m = nodes[j];
            if (m.nodeType !== 1) { between.push(m); continue; }
            if (m.hasAttribute('data-tavlen-generated')) continue;
            if (m.getAttribute('data-tavlen-cont') !== '1') break;
            chain.push(m);
            end = j + 1;
          }
          texts = between.filter((t) => nodes.indexOf(t) < end);
          i = end - 1;
        }
        // A cut block writes as the whole block did: the kept markup stands for either.
        const was = kept.get(n);
        if (was && was.count === count(n) && !texts.length) { out += was.html; continue; }
        const html = written(chain ? chain.concat(texts) : [n]);
        if (!texts.length) kept.set(n, { html, count: count(n) });
        out += html;
      }
      return out;
    };
    // The first or last element of a wrapper that is not the layout's own.
    const edge = (g, first) => {
      let e = first ? g.firstElementChild : g.lastElementChild;
      while (e && e.hasAttribute('data-tavlen-generated')) e = first ? e.nextElementSibling : e.previousElementSibling;
      return e;
    };
    // A wrapper whose markup can be kept: no cut block crosses its ends.
    const whole = (P, g) => {
      const a = edge(g, true), z = edge(g, false);
      return !!a && !P.isGroup(a) && !P.isGroup(z) && a.getAttribute('data-tavlen-cont') !== '1' && !z.hasAttribute('data-tavlen-cut');
    };
    const watching = () => watch && flow === state.flow;
    const read = () => {
      const P = mods.Paginate;
      if (flow !== state.flow) {
        if (watch) watch.disconnect();
        flow = state.flow;
        kept = new WeakMap();
        keptGroups = new WeakMap();
        changes = new WeakMap();
        last = null;
        const MO = (state.doc && state.doc.defaultView && state.doc.defaultView.MutationObserver) || root.MutationObserver;
        watch = MO ? new MO(forget) : null;
        if (watch) watch.observe(flow, { childList: true, subtree: true, characterData: true, attributes: true });
      }
      if (watch) forget(watch.takeRecords()); else { kept = new WeakMap(); keptGroups = new WeakMap(); changes = new WeakMap(); last = null; }
      if (last) return last;
      let out = '';
      const heads = [], starts = [];
      const append = (html, own, at) => {
        const base = out.length;
        for (let k = 0; k < own.length; k++) { heads.push(own[k]); starts.push(base + at[k]); }
        out += html;
      };
      // The nodes to be written one by one, up to the next wrapper kept whole.
      let run = [];
      const writeRun = () => {
        if (!run.length) return;
        const own = [], at = [];
        append(writeNodes(run, own, at), own, at);
        run = [];
      };
      const visit = (level) => {
        for (let c = level.firstChild; c; c = c.nextSibling) {
          if (!P.isGroup(c)) { run.push(c); continue; }
          if (P.isShelf(c) || !whole(P, c)) { visit(c); continue; }
          writeRun();
          // Kept while nothing in it changed and the layout moved no block in or out.
          let g = keptGroups.get(c);
          if (!g || g.count !== count(c)) {
            const own = [], at = [];
            g = { html: writeNodes(P.throughNodes(c, false), own, at), heads: own, starts: at, count: count(c) };
            keptGroups.set(c, g);
          }
          append(g.html, g.heads, g.starts);
        }
      };
      visit(flow);
      writeRun();
      // Each written block's first node by its place among the written blocks.
      const order = { has: (n) => heads.indexOf(n) >= 0, get: (n) => heads.indexOf(n) };
      last = { html: out, order, heads, starts };
      return last;
    };
    return {
      read,
      note: () => { if (watching()) forget(watch.takeRecords()); },
      skip: () => { if (watching()) moved(watch.takeRecords()); },
    };
  })();

  // `fn` changes the flow's layout only: the markup a snapshot reads stays as it was.
  // Which paragraph styles space East Asian text from Latin, read once per opened document.
  const autospaceMemo = new WeakMap();
  function autospaceRules() {
    const m = state.manifest;
    if (!m || typeof m !== 'object') return null;
    if (!autospaceMemo.has(m)) autospaceMemo.set(m, mods.TavlenAutospace.rulesOf(m));
    return autospaceMemo.get(m);
  }

  function layingOut(fn) {
    blockMarkup.note();
    try { return fn(); } finally { blockMarkup.skip(); }
  }

  // The caret for undo, as places in the markup written: the written block it stands in (by its
  // place among them) and how far into the block's text. Nodes are not kept: the history
  // outlives them.
  function undoCaret(order) {
    const P = mods.Paginate;
    const c = P ? P.saveCaret(state.flow, false, true) : null;
    if (c && c.local && order.has(c.a.head) && order.has(c.b.head)) return { blocks: [order.get(c.a.head), order.get(c.b.head)], at: [c.a.at, c.b.at] };
    return P ? P.saveCaret(state.flow, false) : null;
  }

  function placeUndoCaret(saved) {
    const P = mods.Paginate;
    if (!P || !saved) return;
    if (!saved.blocks) { P.restoreCaret(state.flow, saved); return; }
    const heads = [];
    for (let n = P.firstTop(state.flow); n; n = P.nextTop(n)) {
      if (n.nodeType !== 1 || layoutPiece(n)) continue;
      heads.push(n);
      if (heads.length > saved.blocks[1] && heads.length > saved.blocks[0]) break;
    }
    const a = heads[saved.blocks[0]], b = heads[saved.blocks[1]];
    if (a && b) P.restoreCaret(state.flow, { local: true, a: { head: a, at: saved.at[0] }, b: { head: b, at: saved.at[1] } });
  }

  function snapshot() {
    if (!state.flow) return null;
    const m = blockMarkup.read();
    return {
      html: m.html,
      caret: undoCaret(m.order),
      page: JSON.parse(JSON.stringify(state.manifest.page || {})),
    };
  }

  // Undo and redo put back only the blocks that differ from the step they go to: the layout
  // then begins where they are, as after an edit, where writing the whole flow again would lay
  // out every page and read every block anew (seconds in a long document). Answers false when
  // the flow does not come out as `html` that way; it is then written whole.
  function restoreBlocks(html) {
    const P = mods.Paginate;
    const flow = state.flow;
    const m = blockMarkup.read();
    const cur = m.html;
    if (cur === html) return true;
    const n = m.heads.length;
    if (!P || !n) return false;
    const p = commonStart(cur, html);
    const e = Math.min(commonEnd(cur, html), Math.min(cur.length, html.length) - p);
    if (p < m.starts[0]) return false;
    // Each block's markup runs to where the next one's begins. The blocks to replace: from the
    // one the difference begins in to the one it ends in.
    const end = (k) => (k + 1 < n ? m.starts[k + 1] : cur.length);
    let lo = 0, hi = n - 1;
    while (lo < hi) { const mid = (lo + hi + 1) >> 1; if (m.starts[mid] <= p) lo = mid; else hi = mid - 1; }
    const i = lo;
    let j = i;
    while (end(j) < cur.length - e) j++;
    const from = m.starts[i];
    const box = state.doc.createElement('div');
    box.innerHTML = html.slice(from, html.length - (cur.length - end(j)));
    // The blocks go with their later pieces and the text between them; the layout's spacers
    // stay for the pass to move.
    const next = j + 1 < n ? m.heads[j + 1] : null;
    const old = [];
    for (let x = m.heads[i]; x && x !== next; x = throughNext(P, flow, x)) if (!(x.nodeType === 1 && x.hasAttribute('data-tavlen-generated'))) old.push(x);
    const at = m.heads[i];
    const frag = state.doc.createDocumentFragment();
    while (box.firstChild) frag.appendChild(box.firstChild);
    const first = frag.firstChild;
    at.parentNode.insertBefore(frag, at);
    for (const x of old) x.remove();
    // The caret stood in blocks now gone. Parked in a block, the layout keeps it by that block
    // alone instead of counting the text from the top; the step's own caret follows the layout.
    const park = first || next;
    const sel = state.doc.getSelection();
    if (park && sel) { try { sel.collapse(park, 0); } catch (e) { /* a parked node the layout moved out is refused: the caret is placed after the layout */ } }
    return blockMarkup.read().html === html;
  }

  // The node after `x` in the flow with its wrappers read through.
  function throughNext(P, flow, x) {
    for (;;) {
      while (!x.nextSibling) { x = x.parentNode; if (!x || x === flow) return null; }
      x = x.nextSibling;
      while (P.isGroup(x) && x.firstChild) x = x.firstChild;
      if (!P.isGroup(x)) return x;
    }
  }

  function restoreSnapshot(s) {
    const page = JSON.stringify(s.page) !== JSON.stringify(state.manifest.page);
    if (page) {
      state.manifest.page = {};
      SetUp.applyPage(JSON.parse(JSON.stringify(s.page)));
    }
    if (page || !restoreBlocks(s.html)) state.flow.innerHTML = s.html;
    Painting.layout();
    placeUndoCaret(s.caret);
    Services.markDirty(true);
    // In a turn of its own, as after a key: the step is painted first.
    Ribbon.scheduleRibbonSync();
  }

  async function loadState(record) {
    state.loaded = (state.loaded || 0) + 1;
    const F = mods.QueltFormats;
    const fmt = record.format && F && F.formatInfo('tavlen', record.format) ? record.format : 'qtvn';
    if (state.fmt) state.fmt.reset(fmt);
    state.importNotes = Array.isArray(record.importNotes) ? record.importNotes : [];
    state.lossAcknowledged = new Set();
    state.path = record.id || '';
    if (state.watcher) { state.watcher.track(state.path || null); }
    state.docName = record.name || '';
    Services.showCaption();

    const manifest = record.manifest;
    if (!manifest.furniture) manifest.furniture = { pageNumbers: true, numberFrom: 1 };
    state.manifest = manifest;

    // Every part that comes from outside is cleaned before it is shown.
    const S = mods.DocSanitise;
    const vocab = vocabulary();
    const lists = [];
    let html = record.html;
    const furniture = {};
    const sectionFurniture = {};
    if (S) {
      const r = S.clean(html, vocab);
      html = r.html;
      lists.push(r.removed);
    }
    for (const role of Object.keys(record.furniture || {})) {
      const part = record.furniture[role];
      if (typeof part !== 'string') continue;
      if (S) { const r = S.cleanPart(part, vocab); furniture[role] = r.html; lists.push(r.removed); } else furniture[role] = part;
    }
    for (const sid of Object.keys(record.sectionFurniture || {})) {
      sectionFurniture[sid] = {};
      for (const role of Object.keys(record.sectionFurniture[sid] || {})) {
        const part = record.sectionFurniture[sid][role];
        if (typeof part !== 'string') continue;
        if (S) { const r = S.cleanPart(part, vocab); sectionFurniture[sid][role] = r.html; lists.push(r.removed); } else sectionFurniture[sid][role] = part;
      }
    }
    state.furniture = furniture;
    state.sectionFurniture = sectionFurniture;
    state.carried = record.carried || {};
    state.comments = Array.isArray(record.comments) ? record.comments : [];
    state.changes = record.changes && typeof record.changes === 'object' ? record.changes : {};
    state.opened = null;  // what a Word file came with, once the page has read it
    state.carriedAssets = record.carriedAssets || {};

    state.parsed = mods.TavlenDoc.parse(html);
    if (mods.Outline) mods.Outline.setNumbering(manifest.headingNumbers, manifest.headingLists, manifest.wordLang || manifest.lang || '');
    state.geom = mods.Paginate.geometry(manifest.page);

    state.ready = false;
    // The stand-ins for the Word fonts the document names are read while its frame is made: the
    // frame asks for the same faces once it is in.
    if (mods.WordFonts && mods.WordFonts.load && Frame.drawsText(html)) mods.WordFonts.load(html + '\n' + JSON.stringify(furniture) + '\n' + JSON.stringify(sectionFurniture)).catch(() => null /* read again, or left out, by the frame */);
    const doc = await Frame.mount(html);
    if (!doc) return false;
    if (state.step) state.step('mounted');
    // A picture comes in picked only from a file: the mark is the editor's own.
    state.pickedImg = null;
    for (const img of Array.from(state.flow.querySelectorAll('[data-tavlen-picked]'))) img.removeAttribute('data-tavlen-picked');
    state.ready = true;
    state.citeOpened = true;
    state.unlocked = false;
    Review.reviewLoaded();
    if (state.fontsMoved) { state.fontsMoved = false; Painting.scheduleLayout(); }

    const removed = S ? S.sum(lists) : [];
    state.openedWithRemovals = removed.length ? S.sentence(removed) : '';
    if (state.openedWithRemovals) Services.toast(state.openedWithRemovals, 'info');
    Phone.phoneOpened(removed.map((r) => r.item));

    const repaired = Painting.identifyBlocks();
    state.afterFirstLayout = () => { Painting.compareLayoutStamp(); };

    if (mods.TavlenDialogs && mods.TavlenDialogs.redrawCharts) mods.TavlenDialogs.redrawCharts().catch((e) => fault('charts', e)); // stored drawings stay
    if (mods.Commands && mods.Commands.refreshFields) { try { mods.Commands.refreshFields(); } catch (e) { fault('fields', e); /* fields stay as written */ } }

    state.history = mods.History.create({
      read: snapshot,
      caret: () => (state.flow ? undoCaret(blockMarkup.read().order) : null),
      write: restoreSnapshot,
      onChange: (s) => { $('btn-undo').disabled = !s.canUndo; $('btn-redo').disabled = !s.canRedo; },
      // The document after an edit is read once the edit is painted, in a turn of its own, and
      // not the turn straight after the frame: the frame's painting and the read would hold the
      // window as one.
      later: {
        set: (fn) => {
          const t = { frame: 0, turn: 0 };
          t.frame = root.requestAnimationFrame(() => { t.frame = 0; t.turn = nextTurn.at(() => { t.turn = nextTurn.at(fn); }); });
          return t;
        },
        clear: (t) => { if (t.frame) root.cancelAnimationFrame(t.frame); if (t.turn) nextTurn.drop(t.turn); },
      },
    });
    // A conversion has nobody to undo for: the first read of the whole flow would cost it
    // seconds and the flow's markup again in memory on a long document.
    if (!state.converting) state.history.reset();

    SetUp.fillPageControls();
    $('meta-title').value = manifest.title || '';
    $('meta-author').value = manifest.author && manifest.author.name ? manifest.author.name : '';
    $('meta-tags').value = Array.isArray(manifest.tags) ? manifest.tags.join(', ') : '';
    $('embed-selected-font').checked = !(manifest.fontEmbedding && manifest.fontEmbedding.embedSelected === false);
    $('doc-language').value = manifest.lang || 'en';
    SetUp.applySpelling(); // the checker follows the opened document's box and language
    state.autoTitle = manifest.title === Services.headingTitle() ? manifest.title : null;

    // This layout uses the faces that are in: only those that come after it move the pages. A
    // conversion lays out for its output alone: a print for itself, a package or Word file not at all.
    state.fontsMoved = false;
    if (!state.converting) Painting.layout();
    Services.markDirty(repaired);
    Services.applyFormat();
    // A conversion's window is never seen: its input goes in no recent list, and focus would lay
    // the whole flow out in the engine for a caret nobody sees.
    if (!state.converting) {
      if (state.path) remember(state.path, manifest.title);
      if (state.reveal) state.reveal.refresh();
      try { state.flow.focus(); } catch (e) { /* a frame being replaced refuses the focus: it stays where it is */ }
    }
    if (state.discarding !== null) {
      const old = state.discarding;
      state.discarding = null;
      Recovery.clearRecovery(old).catch(() => { /* a leftover copy is harmless: it is offered again */ });
    }
    // The moment a document is on screen, laid out and editable, for the start-up benchmark.
    try { root.performance.mark('tavlen:document-ready'); } catch (e) { /* no timeline here */ }
    return true;
  }

  // ---- opening --------------------------------------------------------------------------------------

  async function replaceGuard(action, run) {
    const G = mods.QueltCloseGuard;
    if (state.dirty && G) {
      const answer = await G.ask('document', action);
      if (answer === 'cancel') return false;
      if (answer === 'save') {
        if ((await Saving.save(false)) !== true) return false;
      } else {
        state.discarding = state.path || '';
        if (state.autosaveTimer) { clearTimeout(state.autosaveTimer); state.autosaveTimer = null; }
      }
    }
    try {
      await run();
    } finally {
      state.discarding = null;
      if (state.dirty) Recovery.scheduleAutosave();
    }
    return true;
  }

  // A refusal as the person reads it, naming the file and the kind of document it is not.
  function notOpened(label, format, e) {
    const F = mods.QueltFormats;
    const f = F && F.formatInfo ? F.formatInfo('tavlen', format) : null;
    const kind = f ? f.label : (format === 'docx' ? 'Word document' : 'Tavlen document');
    return mods.DocIO.notOpenedSentence(label, kind, message(e));
  }

  async function readDocument(id) {
    try {
      return await mods.DocIO.open(id, false);
    } catch (e) {
      const text = message(e);
      if (!text.startsWith(mods.DocIO.TOO_LARGE)) throw e;
      const name = Services.opening.name;
      Services.opening.hide();
      const go = await Services.askLarge('This document is large', text.slice(mods.DocIO.TOO_LARGE.length) + ' Opening it anyway may be slow and use a lot of memory, and a part over 1 GB is still refused.', 'Open anyway');
      if (!go) return null;
      Services.opening.show(name);
      return mods.DocIO.open(id, true);
    }
  }

  async function openPath(id, options) {
    options = options || {};
    const F = mods.QueltFormats;
    if (F && F.fromPath('tavlen', Services.fileNames.get(id) || '') === 'docx') return openWord(id, options);
    const label = Services.fileLabel(id);
    try {
      if (!options.convert) Services.opening.show(label);
      const opened = await readDocument(id);
      if (!opened) {
        if (options.convert) throw new Error('the document could not be read');
        Services.toast('Opening ' + label + ' was cancelled');
        return false;
      }
      if (!opened.name) opened.name = Services.fileNames.get(id) || '';
      await Services.opening.step('Laying out the pages of ' + label);
      const damaged = opened.manifest.damaged;
      await loadState(Object.assign({ format: 'qtvn' }, opened, { id: opened.id || id }));
      FilePage.hideBackstage();
      if (options.convert) {
        if (damaged && options.collect) options.collect.push({ kind: 'changed', what: damaged + ", so the document's settings are the defaults" });
        return true;
      }
      if (damaged) Services.toast(damaged + '. The document opened, but its settings are the defaults, saving will write those over what was there.', 'error');
      else Services.toast('Opened ' + label);
      Recovery.offerRecovery(state.path);
      return true;
    } catch (e) {
      if (options.convert) throw e;
      Services.toast(message(e), 'error');
      // The dialog names the file and says what it is, as a Word file's refusal does.
      if (options.refused) options.refused(notOpened(label, 'qtvn', e));
      return false;
    } finally {
      Services.opening.hide();
    }
  }

  // The flow of a Word model, with a drawn preview for each picture the page cannot show
  // that the host can draw (the import draws most; this catches the rest).
  async function wordFlow(model) {
    const M = mods.DocModel;
    const html = M.toFlow(model);
    if (typeof M.fillPreviews !== 'function') return html;
    try {
      const filled = await M.fillPreviews(html, (original, width) => Services.invoke('picture_preview', { original, width }));
      return filled && typeof filled.html === 'string' ? filled.html : html;
    } catch (e) {
      return html; // the placeholders stay
    }
  }

  async function openWord(id, options) {
    options = options || {};
    const M = mods.DocModel;
    const label = Services.fileLabel(id);
    try {
      if (!M) throw new Error('Word files cannot be opened without the document model');
      if (!options.convert) Services.opening.show(label);
      const model = await Services.invoke('import_docx', { id });
      const now = await Services.invoke('now_iso', {});
      const manifest = M.toManifest(model, now);
      const furniture = M.furnitureFromModel ? M.furnitureFromModel(model) : null;
      // Page numbers are the generated footer's: a Word file whose own furniture has no footer
      // (its page number in the header) has none, or its package would open with one added.
      if (furniture && !furniture.footer && manifest.furniture) manifest.furniture.pageNumbers = false;
      // What the Word file holds that the editor does not edit, kept for the next Word save,
      // and the file itself, which the save gives back where nothing was edited.
      const kept = mods.DocxParts ? mods.DocxParts.fromModel(model) : { carried: {}, carriedAssets: {}, parts: [] };
      // A print is no Word save: the blocks are not read for one (their source is the save's).
      const printing = options.convert && state.convertTo === 'pdf';
      const source = !printing && mods.DocxParts && mods.DocxParts.sourceOf ? mods.DocxParts.sourceOf(kept.carried, kept.carriedAssets) : null;
      let flow = await wordFlow(model);
      if (source && M.stampSources) flow = M.stampSources(flow, source.key);
      const T = mods.TavlenDoc;
      const part = T.serialise(T.parse(T.blank(Object.assign({ title: manifest.title, page: manifest.page }, M.bodyLook ? M.bodyLook(model) : {}))),
        { flow: '\n' + flow + '\n', documentCss: '\n' + (M.styleCss ? M.styleCss(model) : '') + '\n' });
      const notes = (model.importNotes || []).filter((n) => typeof n === 'string' && n.trim());
      manifest.parts = (manifest.parts || []).concat(kept.parts);
      // The works and style of the file's reference-manager citations travel as the document's own.
      if (typeof model.citationsPart === 'string' && model.citationsPart) {
        kept.carried[CITATIONS_PART] = model.citationsPart;
        manifest.parts.push({ file: CITATIONS_PART, role: 'citations' });
      }
      if (typeof model.citationStyle === 'string' && model.citationStyle) manifest.citations = { style: model.citationStyle };
      await Services.opening.step('Laying out the pages of ' + label);
      const review = M.reviewOf ? M.reviewOf(model) : { comments: [], changes: {} };
      if (state.step) state.step('built');
      await loadState({ id, name: Services.fileNames.get(id) || '', format: 'docx', importNotes: notes, manifest, html: part,
        carried: kept.carried, carriedAssets: kept.carriedAssets, comments: review.comments, changes: review.changes,
        furniture: furniture || mods.DocIO.furnitureFromText(model.headerText, model.footerText, model.pageNumbers !== false),
        sectionFurniture: M.sectionFurnitureFromModel ? M.sectionFurnitureFromModel(model) : {} });
      // What a save would send beside the body, as it reads now: a later save that reads the
      // same gives those parts back as they came.
      if (source) {
        const asRead = wordDocument(null);
        state.carried = mods.DocxParts.withSourcePrint(state.carried, mods.DocxParts.restPrint(asRead, source.key));
        state.opened = { changes: (asRead.changes || []).map((c) => Object.assign({}, c)), settings: asRead.settings };
      }
      FilePage.hideBackstage();
      if (options.convert) {
        for (const n of notes) if (options.collect) options.collect.push({ kind: 'lost', what: n });
        return true;
      }
      Services.toast(openedWordToast(label, review.comments.length, Object.keys(review.changes || {}).length), 'success');
      if (Phone.phoneWordOpened(notes)) { /* shown as the phone's loss notice */ } else if (notes.length) {
        const list = $('import-notes-list');
        list.textContent = '';
        for (const n of notes) { const li = document.createElement('li'); li.textContent = sentenceOf(n); list.appendChild(li); }
        Services.openModal('modal-import-notes');
      }
      return true;
    } catch (e) {
      if (options.convert) throw e;
      const said = notOpened(label, 'docx', e);
      Services.toast(said, 'error');
      if (options.refused) options.refused(said);
      return false;
    } finally {
      Services.opening.hide();
    }
  }

  async function importText(picked, as) {
    try {
      const record = await mods.DocIO.importFile(picked.id, picked.name, as);
      // The Markdown command brings the text alone: no header or footer of its own.
      const markdown = as === 'md' && typeof record.blocks === 'number';
      if (markdown) record.furniture = {};
      await loadState(Object.assign({ format: 'qtvn' }, record, { id: '' }));
      FilePage.hideBackstage();
      const label = Services.fileLabel(picked.id);
      const notice = markdown ? 'Imported ' + label + ', ' + record.blocks + ' blocks' : mods.DocIO.importNotice(label, record.imported);
      Services.toast(notice, 'success');
    } catch (e) {
      Services.toast(message(e), 'error');
    }
  }

  async function newDocument(template) {
    const record = await mods.DocIO.blank(template && template.title ? template.title : 'Untitled document');
    if (template && template.body) {
      const T = mods.TavlenDoc;
      record.html = T.serialise(T.parse(record.html), { flow: '\n' + template.body + '\n' });
    }
    const style = Services.storage.get('tavlen.citation-style');
    if (style) record.manifest.citations = { style };
    await loadState(Object.assign({ format: state.newFormat }, record, { id: '' }));
    selectPrompt();
    state.newFormat = 'qtvn';
    if (state.formatPicker) state.formatPicker.select('qtvn');
    FilePage.hideBackstage();
    Services.toast('New document');
  }

  // A new document's first body paragraph ("Start writing.") is a prompt: it opens selected, so
  // that what the person types first replaces it. The caret at the start of the document put
  // those first words in front of the title's text, joined to it.
  function selectPrompt() {
    const p = state.flow && state.flow.querySelector('.s-body');
    if (!p || !p.textContent.trim()) return;
    const r = state.doc.createRange();
    r.selectNodeContents(p);
    const sel = state.doc.getSelection();
    sel.removeAllRanges();
    sel.addRange(r);
    Ribbon.focusText();
    // The history starts from the prompt selected, so undoing back to it selects it again.
    if (state.history) state.history.reset();
  }

  async function openBrowse() {
    const picked = await Services.pickFile('Tavlen or Word document', ['qtvn', 'docx']);
    if (picked) await replaceGuard('opening another document', () => openPath(picked.id));
  }
  async function importDocx() {
    const picked = await Services.pickFile('Word document', ['docx']);
    if (picked) await replaceGuard('importing another document', () => openWord(picked.id));
  }
  async function importMarkdown() {
    const picked = await Services.pickFile('Markdown', ['md', 'markdown', 'mdown', 'txt']);
    if (picked) await replaceGuard('importing another document', () => importText(picked, 'md'));
  }
  async function importBrowse() {
    const picked = await Services.pickFile('Text and HTML', ['html', 'htm', 'txt', 'md']);
    if (picked) await replaceGuard('importing another document', () => importText(picked));
  }

  async function renderRecent() {
    const list = $('recent-list');
    if (!list) return;
    let items = [];
    try { items = (await Services.invoke('recent_documents', {})) || []; } catch (e) { /* no list from the host: none shown */ items = []; }
    list.textContent = '';
    if (!items.length) {
      const empty = document.createElement('div');
      empty.className = 'outline-empty';
      empty.textContent = 'Nothing yet.';
      list.appendChild(empty);
      return;
    }
    for (const item of items) {
      const b = document.createElement('button');
      b.className = 'recent-item';
      b.textContent = item.title || 'Untitled';
      const small = document.createElement('small');
      small.textContent = item.name || '';
      b.appendChild(small);
      b.addEventListener('click', async () => {
        let picked;
        try { picked = await Services.invoke('open_recent', { key: item.key }); } catch (e) { Services.toast(message(e), 'error'); return; }
        if (!picked || !picked.id) return;
        Services.fileNames.set(picked.id, picked.name);
        await replaceGuard('opening another document', () => openPath(picked.id));
      });
      list.appendChild(b);
    }
  }

  async function remember(id, title) {
    if (!id) return;
    try { await Services.invoke('remember_document', { id, title: title || 'Untitled' }); } catch (e) { /* the host forgot the id */ }
    renderRecent();
  }

  // What the other regions may call.
  const Opening = Object.freeze({
    vocabulary, loadState, replaceGuard, openPath, newDocument, openBrowse, importDocx, importMarkdown,
    importBrowse, renderRecent, remember,
  });

  // ==== recovery: the recovery copies of unsaved changes =============================================

  const RECOVERY_FAILED = 'Recovery copy could not be written: ';
  const pictures = recoveryPictures((url) => mods.DocIO.assetName(url));

  function scheduleAutosave() {
    if (!state.ready) return;
    if (state.autosaveTimer) clearTimeout(state.autosaveTimer);
    state.autosaveTimer = setTimeout(() => { state.autosaveTimer = null; if (state.dirty) writeRecoveryNow(); }, AUTOSAVE_PAUSE);
  }

  // Replaces the data URLs still in a part's text (a picture that lost its name, a CSS url(),
  // an embedded font) by "../" and their names.
  async function namedCopy(text, names, used) {
    // Most copies have no data left in their text: one look says so, where the patterns cost a
    // window's turn on a long document.
    if (!/data:/i.test(text)) return text;
    const T = mods.TavlenDoc;
    const urls = new Set();
    for (const m of T.imgSrcMatches(text, T.IMG_VALUE.data, false)) urls.add(m.value);
    for (const m of T.cssUrlMatches(text, true)) urls.add(m.value);
    for (const u of urls) {
      if (!names.has(u)) names.set(u, state.recoveryNames.get(u) || await mods.DocIO.assetName(u));
      used.set(names.get(u), u);
    }
    if (!urls.size) return text;
    let out = T.replaceImgSrc(text, T.IMG_VALUE.data, false, (head, value) => head + '../' + names.get(value) + '"');
    out = T.replaceCssUrl(out, true, (quote, value) => 'url("../' + names.get(value) + '")');
    return out;
  }

  // The file around the flow is the same from one copy to the next, and it is where the data of
  // the embedded faces lives: it is looked through once, and each copy looks through its flow.
  const FLOW_MARK = '\u2063tavlen-recovery-flow\u2063';
  let namedShell = null;
  async function namedFile(flowHtml, parsed, names, used) {
    const shell = Exports.fileText(FLOW_MARK, parsed);
    if (!namedShell || namedShell.text !== shell) {
      const uses = new Map();
      const halves = (await namedCopy(shell, names, uses)).split(FLOW_MARK);
      namedShell = halves.length === 2 ? { text: shell, halves, uses } : null;
      if (!namedShell) return namedCopy(Exports.fileText(flowHtml, parsed), names, used);
    }
    for (const [name, url] of namedShell.uses) { used.set(name, url); names.set(url, name); }
    return namedShell.halves[0] + await namedCopy(flowHtml, names, used) + namedShell.halves[1];
  }

  const pause = () => new Promise((resolve) => setTimeout(resolve, 0));

  // A copy is made a few milliseconds at a time, so that typing and the layout go on between:
  // the flow is copied a few of its children at a time, and once that copy is whole (in the
  // turn that takes what goes with it), it is made plain and written out in the turns after.
  // Answers null when another document was opened or the document was saved under another
  // name meanwhile.
  async function buildRecovery() {
    const names = await pictures.name(state.flow, state.recoveryNames);
    if (!state.copyDocument) state.copyDocument = document.implementation.createHTMLDocument('');
    const P = mods.Paginate;
    const { doc, path, parsed, manifest: shown } = state;
    const still = async () => { await pause(); return state.doc === doc && state.path === path && state.manifest === shown; };
    const copier = pictures.copier(state.flow, state.copyDocument);
    let copied = null;
    while (!copied) {
      if (!await still()) { copier.stop(); return null; }
      const t0 = performance.now();
      copied = copier.next(() => performance.now() - t0 > RECOVERY_SLICE);
    }
    const { flow, used } = copied;
    const furnitureText = Object.assign({}, state.furniture || {});
    const carried = Object.assign({}, state.carriedAssets || {});
    const manifest = JSON.parse(JSON.stringify(state.manifest));
    manifest.workingFormat = Services.formatId();
    const working = JSON.parse(JSON.stringify({
      sectionFurniture: state.sectionFurniture || {}, comments: state.comments || [], changes: state.changes || {}, carried: state.carried || {},
    }));

    let write = null, flowHtml = null;
    while (flowHtml === null) {
      if (!await still()) return null;
      const t0 = performance.now();
      if (!write) write = plainWriter(P ? P.throughNodes(flow, false) : Array.from(flow.childNodes), state.copyDocument.createElement('div'), P);
      flowHtml = write(() => performance.now() - t0 > RECOVERY_SLICE);
    }
    if (!await still()) return null;
    for (const [name, url] of used) names.set(url, name);
    const html = await namedFile(flowHtml, parsed, names, used);
    // What goes with the text, and the call that carries it all, in a turn after this one.
    if (!await still()) return null;
    const furniture = {};
    for (const role of Object.keys(furnitureText)) furniture[role] = await namedCopy(furnitureText[role], names, used);
    const carriedAssets = {};
    const carriedAssetNames = {};
    for (const p of Object.keys(carried)) {
      const v = carried[p];
      if (/^data:/i.test(v)) { const n = names.get(v) || await mods.DocIO.assetName(v); names.set(v, n); used.set(n, v); carriedAssetNames[p] = n; }
      else carriedAssets[p] = v;
    }
    manifest.workingState = Object.assign(working, { carriedAssets, carriedAssetNames });
    if (!await still()) return null;
    return { id: path, html, furniture, manifest, names, used };
  }

  // One copy at a time, each of the document as it is when its turn comes, so that copies are
  // written in the order they were asked for and a caller that waits for one waits for its own.
  let recoveryQueue = Promise.resolve();
  function writeRecoveryNow() {
    const run = recoveryQueue.then(writeRecovery);
    recoveryQueue = run;
    return run;
  }

  async function writeRecovery() {
    if (!state.ready || !state.manifest) return;
    try {
      const copy = await buildRecovery();
      if (!copy) { if (state.dirty) scheduleAutosave(); return; }
      const send = (all) => {
        const assets = {};
        for (const [name, url] of copy.used) if (all || !state.recoverySent.has(name)) assets[name] = url;
        return Services.invoke('write_recovery', { id: copy.id, manifest: copy.manifest, html: copy.html, furniture: copy.furniture, assets });
      };
      try {
        await send(false);
      } catch (e) {
        if (message(e).indexOf('missing pictures') < 0) throw e;
        state.recoverySent = new Set();
        await send(true);
      }
      for (const name of copy.used.keys()) state.recoverySent.add(name);
      state.recoveryNames = copy.names;
      state.recovered = true;
      const el = $('status-saved');
      if (el && el.title.startsWith(RECOVERY_FAILED)) el.title = '';
    } catch (e) {
      // A failed write must not pass for the last one that worked: a save that follows the
      // file with a new copy removes the old copy only when this one is there.
      state.recovered = false;
      const el = $('status-saved');
      if (el) el.title = RECOVERY_FAILED + message(e);
    }
  }

  function clearRecovery(id) {
    state.recoverySent = new Set();
    return Services.invoke('clear_recovery', { id: id || '' });
  }

  async function discardRecovery() {
    if (state.autosaveTimer) { clearTimeout(state.autosaveTimer); state.autosaveTimer = null; }
    try { await clearRecovery(state.path); } catch (e) { /* a leftover copy is harmless */ }
  }

  async function offerRecovery(id) {
    let copy;
    try { copy = await Services.invoke('read_recovery', { id: id || '' }); } catch (e) { /* no copy to read: nothing to offer */ return false; }
    if (!copy) return false;
    const data = copy.assetData || {};
    const missing = (copy.assets || []).filter((n) => !Object.prototype.hasOwnProperty.call(data, n)).length;
    const title = copy.manifest && copy.manifest.title ? copy.manifest.title : 'a document';
    let when = copy.at;
    try { when = new Date(copy.at).toLocaleString(); } catch (e) { /* an unreadable date is shown as written */ }
    let text = 'Tavlen has a copy of ' + title + ' from ' + when + ' that was never saved.';
    if (missing) text += ' ' + missing + (missing === 1 ? ' picture in it could not be restored and will show as missing.' : ' pictures in it could not be restored and will show as missing.');
    text += ' Recover it, or discard it and open the file as it is on disk.';
    $('recover-detail').textContent = text;
    Services.openModal('modal-recover');
    const answer = await new Promise((resolve) => {
      $('recover-discard').onclick = () => resolve(false);
      $('recover-open').onclick = () => resolve(true);
    });
    Services.closeModal('modal-recover');
    if (!answer) { try { await clearRecovery(id); } catch (e) { /* left on disk: offered again next time */ } return false; }
    const manifest = copy.manifest || {};
    const working = manifest.workingState || null;
    const format = manifest.workingFormat;
    delete manifest.workingState;
    delete manifest.workingFormat;
    const w = working || (id ? { sectionFurniture: state.sectionFurniture, comments: state.comments, changes: state.changes, carried: state.carried, carriedAssets: state.carriedAssets } : {});
    const carriedAssets = Object.assign({}, w.carriedAssets || {});
    for (const path of Object.keys(w.carriedAssetNames || {})) { const n = w.carriedAssetNames[path]; if (data[n]) carriedAssets[path] = data[n]; }
    const furniture = {};
    for (const role of Object.keys(copy.furniture || {})) furniture[role] = mods.DocIO.inlineAssets(copy.furniture[role], data);
    const F = mods.QueltFormats;
    await Opening.loadState({
      id: id || '', name: id ? state.docName : '', format: format && F && F.formatInfo('tavlen', format) ? format : 'qtvn',
      manifest, html: mods.DocIO.inlineAssets(copy.html || '', data), furniture,
      sectionFurniture: w.sectionFurniture || {}, comments: w.comments || [], changes: w.changes || {}, carried: w.carried || {}, carriedAssets,
    });
    Services.markDirty(true);
    Services.toast('Recovered unsaved changes', 'success');
    return true;
  }

  // What the other regions may call.
  const Recovery = Object.freeze({
    scheduleAutosave, writeRecoveryNow, clearRecovery, discardRecovery, offerRecovery,
  });

  // ==== saving: saving in the document's own format and what a format would lose =====================

  function save(saveAs) {
    if (Phone.phoneRefusesSave()) return Promise.resolve(false);
    // A failure anywhere in the save is told here, and the next save still runs.
    const run = state.writing.then(() => saveNow(!!saveAs)).catch((e) => { Services.toast('Save failed: ' + message(e), 'error'); return false; });
    state.writing = run;
    return run;
  }

  async function redrawCharts() {
    if (mods.TavlenDialogs && mods.TavlenDialogs.redrawCharts) await mods.TavlenDialogs.redrawCharts();
  }

  function savingLosses(target, overWord) {
    const F = mods.QueltFormats;
    const sentences = [];
    const keys = [];
    const losses = [];
    const answered = state.lossAcknowledged || new Set();
    const add = (key, list) => { if (answered.has(key) || !list.length) return; keys.push(key); for (const s of list) { sentences.push(s); losses.push({ label: s }); } };
    if (overWord && state.importNotes && state.importNotes.length) add('import-notes', state.importNotes.map(sentenceOf));
    if (F && target !== 'qtvn') {
      const scan = Exports.scanForFormat(target);
      for (const row of scan.lost) add(row.id + ':' + row.count, F.lossSentences([row]));
      if (target === 'docx' && state.flow) {
        const charts = chartNotice(Array.from(state.flow.querySelectorAll('.s-chart')), mods.TavlenCharts);
        add(charts.key, charts.sentences);
      }
      if (scan.pictures.length) add('pictures:' + scan.pictures.map((p) => p.n + ':' + p.left + ':' + p.detail).join('|'), F.leftOutSentences(scan.pictures));
      // What nobody checked is said beside a loss, never as the only thing the question asks about.
      const nc = scan.notChecked.filter((r) => !(target === 'docx' && r.id === 'chart'));
      if (nc.length && sentences.length) add('nc:' + nc.map((r) => r.id + ':' + r.count).join(','), [F.notCheckedSentence(nc)]);
      if (scan.other.length) add('other:' + scan.other.map((o) => o.item + ':' + o.count).join('|'), [F.otherSentence(scan.other)]);
    }
    return { sentences, keys, losses };
  }

  // The element a focused flow's caret first stands in: that of its first text that shows, or
  // of its first line break, outside the parts nobody edits.
  function caretStart(flow) {
    if (!flow) return null;
    const skip = (el) => el.closest('[contenteditable="false"], [data-tavlen-hidden], [data-tavlen-generated]');
    const walker = flow.ownerDocument.createTreeWalker(flow, 5 /* elements and text */);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const el = n.nodeType === 3 ? n.parentElement : n;
      if (!el || el === flow || !flow.contains(el) || skip(el)) continue;
      if (n.nodeType === 3 ? /\S/.test(n.data) : n.tagName === 'BR') return n.nodeType === 3 ? el : el.parentElement;
    }
    return null;
  }

  async function writeQtvn(id) {
    if (state.cite) await state.cite.refreshCitationsPart();
    state.manifest.fontEmbedding = { embedSelected: $('embed-selected-font').checked };
    // Blocks made since the document opened get their ids before it is written, so that the
    // file names the block each page begins with and opens with the same ids and pages again.
    const B = mods.BlockIds;
    if (B && state.flow) {
      try { B.ensureIds(state.flow); } catch (e) { /* without a secure random source the blocks stay as they are and the index names what it can */ }
    }
    let html = Exports.documentHtml(false);
    let fontRecords;
    const FP = mods.FontProducer;
    if (FP && typeof FP.prepare === 'function') {
      // A conversion's caret stands where opening puts it, though its frame was never focused.
      const anchor = state.converting ? caretStart(state.flow) : null;
      const r = await FP.prepare({ html, manifest: state.manifest, doc: state.doc, flow: state.flow, anchor, invoke: Services.invoke, bundledFace: Frame.bundledFace, fontEmbed: mods.FontEmbed });
      html = r.html;
      fontRecords = r.fontRecords;
    }
    let carried = state.carried;
    let carriedAssets = state.carriedAssets;
    const DP = mods.DocxParts;
    if (DP && typeof DP.prune === 'function') {
      const parts = Object.values(state.furniture || {});
      for (const sid of Object.keys(state.sectionFurniture || {})) parts.push(...Object.values(state.sectionFurniture[sid] || {}));
      const r = DP.prune(carried, carriedAssets, DP.shapeIds(state.flow, parts));
      carried = r.carried; carriedAssets = r.carriedAssets;
    }
    return mods.DocIO.save({
      path: id,
      confirmBig: (check) => Services.askLarge('This document is large', check.text + ' Save it anyway?', 'Save anyway'),
      manifest: state.manifest,
      html,
      fontRecords,
      furniture: state.furniture,
      sectionFurniture: state.sectionFurniture,
      comments: Review.savedComments(),
      changes: Review.liveChanges(),
      carried,
      carriedAssets,
      // A conversion that laid nothing out has no page index to give.
      pageStarts: state.pageStarts ? Painting.pageStartIds() : undefined,
    });
  }

  async function saveNow(saveAs) {
    if (!state.ready) return false;
    Services.adoptTitle();
    const F = mods.QueltFormats;
    const route = F.routeSave({ app: 'tavlen', format: Services.formatId(), path: state.path, saveAs });
    let target = Services.formatId();
    let id = state.path;
    let picked = null;
    if (route.action === 'pick') {
      const exts = route.extensions.concat(['pdf', 'md', 'html']);
      const filters = route.extensions.map((ext) => ({ name: F.label('tavlen', F.fromPath('tavlen', 'x.' + ext)), extensions: [ext] }))
        .concat([{ name: 'PDF document (.pdf)', extensions: ['pdf'] }, { name: 'Markdown (.md)', extensions: ['md'] }, { name: 'HTML page (.html)', extensions: ['html'] }]);
      const def = (Services.adoptTitle() || 'document') + '.' + route.extensions[0];
      picked = await Services.pickSave(route.extensions.length === 1 ? 'Tavlen' : 'Tavlen or Word document', exts, def, filters);
      if (!picked) return false;
      const copy = copyTypeOf(picked.name);
      if (copy) {
        try { await Exports.writeCopy(copy, picked); } catch (e) { Services.toast('Save failed: ' + message(e), 'error'); }
        return false;
      }
      target = F.fromPath('tavlen', picked.name) || Services.formatId();
      id = picked.id;
    }
    // Each chart gets the picture Word would receive before the notice counts what the file holds.
    if (target === 'docx') await redrawCharts();
    const notice = savingLosses(target, route.action === 'write' && Services.formatId() === 'docx');
    if (notice.sentences.length) {
      const answer = await F.confirmLoss({
        // Only a save over the open file replaces a file; Save as writes a new one.
        intent: target !== Services.formatId() ? 'change' : route.action === 'write' ? 'save' : 'new', sentences: notice.sentences, losses: notice.losses,
        targetLabel: F.label('tavlen', target), fileLabel: 'Word file', offerCopy: route.action === 'write',
      });
      if (answer === 'cancel') return false;
      if (answer === 'copy') return saveNow(true);
      for (const k of notice.keys) state.lossAcknowledged.add(k);
    }
    if (!picked && state.watcher && !(await state.watcher.beforeSave(id))) return false;
    const label = Services.fileLabel(id);
    try {
      const title = $('meta-title').value.trim();
      if (title) state.manifest.title = title;
      state.manifest.author = Object.assign({}, state.manifest.author, { name: $('meta-author').value });
      state.manifest.tags = $('meta-tags').value.split(',').map((t) => t.trim()).filter(Boolean);
      const loaded = state.loaded;
      const revision = state.revision || 0;
      let written;
      if (target === 'docx') { await Exports.writeDocx(id, true); written = null; } else written = await writeQtvn(id);
      if (written === false) { Services.toast('Not saved: ' + label + ' was left as it was'); return false; }
      if (state.loaded !== loaded) { Services.toast('Saved ' + label, 'success'); return !state.dirty; }
      if (target !== Services.formatId()) state.fmt.convert(target, 'save-as');
      const previous = state.path;
      state.path = id;
      // The window takes the new name only once the file is written under it.
      if (picked) { state.docName = picked.name; Services.showCaption(); }
      if (state.watcher) state.watcher.track(id);
      const current = (state.revision || 0) === revision;
      if (current && written) state.manifest = written;
      if (current) {
        Services.markDirty(false);
        Recovery.clearRecovery(id).catch(() => { /* a leftover copy is harmless: it is offered again */ });
        if (previous !== id) Recovery.clearRecovery(previous).catch(() => { /* a leftover copy is harmless: it is offered again */ });
      } else {
        Services.markDirty(true);
        await Recovery.writeRecoveryNow();
        if (state.recovered && previous !== id) Recovery.clearRecovery(previous).catch(() => { /* a leftover copy is harmless: it is offered again */ });
      }
      Opening.remember(id, state.manifest.title);
      if (state.reveal) state.reveal.refresh();
      Services.toast(current ? 'Saved ' + label : 'Saved ' + label + ', but not what you typed while it was saving. Save again to include it.', current ? 'success' : undefined);
      return current;
    } catch (e) {
      Services.toast(e && e.tooLarge ? 'Not saved: ' + message(e) : 'Save failed: ' + message(e), 'error');
      return false;
    }
  }

  // What the other regions may call.
  const Saving = Object.freeze({
    save, savingLosses, writeQtvn, redrawCharts,
  });

  // ==== exports: the document's markup for files, Word files and other copies, printing ==============

  // The document's text with `flowHtml`, the flow's markup as a file holds it.
  function fileText(flowHtml, parsed) {
    parsed = parsed || state.parsed;
    if (!parsed || !parsed.regions.flow) throw new Error('the text of this document could not be placed in its file, so nothing was written');
    return Services.withTitle(mods.TavlenDoc.serialise(parsed, { flow: flowHtml }));
  }

  function documentHtml(forExport) {
    const copy = state.flow.cloneNode(true);
    if (mods.Paginate) mods.Paginate.ungroup(mods.Paginate.normalise(copy));
    withoutViewMarks(copy);
    if (forExport) for (const el of Array.from(copy.querySelectorAll('[data-tavlen-hidden]'))) el.remove();
    return fileText(copy.innerHTML);
  }

  function withoutHiddenHtml(markup) {
    if (String(markup).indexOf('data-tavlen-hidden') < 0) return markup;
    const t = document.createElement('template');
    t.innerHTML = markup;
    for (const el of Array.from(t.content.querySelectorAll('[data-tavlen-hidden]'))) el.remove();
    return t.innerHTML;
  }

  function strayShapes(scopes) {
    const W = mods.TavlenWrap;
    if (!W || typeof W.strayShape !== 'function') return 0;
    let n = 0;
    for (const s of scopes) for (const img of Array.from(s.querySelectorAll('img'))) if (W.strayShape(img)) n += 1;
    return n;
  }

  function scanForFormat(target) {
    const F = mods.QueltFormats;
    if (!F || !state.flow) return { lost: [], notChecked: [], other: [], pictures: [] };
    const scopes = [state.flow];
    const parser = new DOMParser();
    const parts = Object.values(state.furniture || {});
    for (const sid of Object.keys(state.sectionFurniture || {})) parts.push(...Object.values(state.sectionFurniture[sid] || {}));
    for (const part of parts) if (typeof part === 'string' && part.trim()) scopes.push(parser.parseFromString(part, 'text/html').body);
    const facts = mods.DocxPayload && mods.DocxPayload.facts ? mods.DocxPayload.facts(state.manifest, state.flow) : {
      language: state.manifest.lang && state.manifest.lang !== 'en' ? 1 : 0,
      'print-backgrounds': state.manifest.furniture && state.manifest.furniture.printBackgrounds ? 1 : 0,
    };
    return {
      lost: F.findInDocument(scopes, 'tavlen', target, facts),
      notChecked: F.notChecked(scopes, 'tavlen', target, facts),
      other: target === 'docx' ? withStrayShapes(F.otherContent(scopes, 'tavlen'), strayShapes(scopes)) : [],
      pictures: target === 'docx' && mods.DocxPayload && mods.DocxPayload.picturesLeftOut ? mods.DocxPayload.picturesLeftOut(scopes) : [],
    };
  }

  async function writeHtml(id) {
    const html = withoutHiddenHtml(documentHtml(true));
    await Services.invoke('export_html', { id, text: html });
    Services.toast('Exported ' + Services.fileLabel(id), 'success');
  }

  async function writeCopy(type, picked) {
    if (type === 'html') { await writeHtml(picked.id); return; }
    if (type === 'md') { await writeMarkdown(picked.id); return; }
    if (type === 'pdf') { await writePdf(picked.id); return; }
    throw new TypeError('writeCopy: no copy of type ' + type);
  }

  // ---- Markdown export and the Export section's note (one block) ----------------------------------

  // The open document as the model, the pages' cuts merged out of the flow first; with
  // `furniture`, its header and footer said to be "set" when it has such parts.
  function markdownModel(furniture) {
    const M = mods.DocModel;
    if (!M || typeof M.fromFlow !== 'function') throw new Error('a document cannot become Markdown without the document model');
    if (!state.ready || !state.flow) throw new Error('There is no document open');
    if (mods.Paginate) mods.Paginate.normalise(state.flow);
    const model = M.fromFlow(state.flow, state.manifest, { struckDeletions: true });
    if (furniture) {
      const has = (kind) => Object.keys(state.furniture || {}).some((r) => r.startsWith(kind) && String(state.furniture[r] || '').trim() !== '');
      model.header = has('header') ? 'set' : '';
      model.footer = has('footer') ? 'set' : '';
    }
    return model;
  }

  // Throws what failed, for the caller to say.
  async function writeMarkdown(id) {
    try {
      const text = mods.TavlenMarkdown.toMarkdown(markdownModel(false));
      await Services.invoke('write_text_file', { id, text });
    } finally {
      Painting.scheduleLayout();
    }
    Services.toast('Saved ' + Services.fileLabel(id), 'success');
  }

  async function exportMarkdown() {
    if (!state.ready) return;
    const picked = await Services.pickSave('Markdown', ['md'], (Services.adoptTitle() || 'document') + '.md');
    if (!picked) return;
    try { await writeMarkdown(picked.id); } catch (e) { Services.toast(message(e), 'error'); }
  }

  async function exportHtml() {
    const picked = await Services.pickSave('HTML', ['html'], (Services.adoptTitle() || 'document') + '.html');
    if (!picked) return;
    try { await writeCopy('html', picked); } catch (e) { Services.toast(message(e), 'error'); }
  }

  function markdownLosses() {
    if (!state.ready || !mods.TavlenMarkdown) return [];
    try {
      return mods.TavlenMarkdown.exportLosses(markdownModel(true));
    } catch (e) {
      fault('markdown', e);
      return []; // without a model the note says what Markdown keeps and nothing more
    } finally {
      Painting.scheduleLayout();
    }
  }

  async function describeExport() {
    const note = $('export-note');
    if (!note) return;
    let pdf = false;
    try { pdf = !!(await Services.invoke('pdf_available', {})); } catch (e) { /* no host answer: no PDF */ pdf = false; }
    const F = mods.QueltFormats;
    const info = F && typeof F.formatInfo === 'function' ? F.formatInfo('tavlen', 'docx') : null;
    const gaps = (info && info.capabilities && Array.isArray(info.capabilities.features) ? info.capabilities.features : [])
      .filter((r) => r.state === 'writer-gap' && r.label).map((r) => String(r.label).toLowerCase());
    const losses = markdownLosses();
    const lines = [
      ['PDF', ' keeps everything you can see, and the page breaks are the ones on screen. ' + (pdf ? 'Ready.' : 'Needs Chromium, Chrome or Edge installed; without one, use Print.')],
      ['Word', ' keeps styles, bold and italic, colour, lists and sub-lists, tables, pictures, equations, charts (as pictures), columns, page size and margins, which paragraphs stay together on a page, and the running header and footer.' + (gaps.length ? ' It does not yet write: ' + gaps.join('; ') + '.' : '')],
      ['Standalone HTML', ' keeps everything, and opens in any browser with nothing installed.'],
      ['Markdown', ' keeps the structure and the text: headings, lists, tables, links, code, bold, italic and strikethrough.' + (losses.length ? ' It would drop: ' + losses.join('; ') + '.' : '')],
    ];
    note.textContent = '';
    lines.forEach(([name, text], k) => {
      if (k) note.appendChild(document.createElement('br'));
      const b = document.createElement('strong');
      b.textContent = name;
      note.append(b, text);
    });
  }

  function wireMarkdownExport() {
    $('btn-export-md').addEventListener('click', exportMarkdown);
    $('btn-export-html').addEventListener('click', exportHtml);
    for (const item of document.querySelectorAll('.backstage-item[data-page="export"]')) item.addEventListener('click', describeExport);
  }

  // ---- end of the Markdown export block -----------------------------------------------------------

  // A save over a Word file first keeps the file as it was beside itself (once); when that copy
  // cannot be made, nothing is written.
  // The body font and size Word is told: the look of the body paragraphs as drawn, from ones
  // that do not set their own.
  function firstBodyLook() {
    const P = mods.DocxPayload;
    const family = P.plainBodyParagraph(state.flow, 'font-family');
    const size = P.plainBodyParagraph(state.flow, 'font-size');
    const view = state.doc && state.doc.defaultView;
    if (!family || !size || !view) return { bodyFont: '', bodySizePt: 0 };
    return P.bodyLook(view.getComputedStyle(family).fontFamily, view.getComputedStyle(size).fontSize);
  }

  // The Document a Word save sends: the model of the flow, completed with what the page keeps
  // beside it (looks, furniture, Word-only records of the manifest).
  // `pictures` maps inline drawings of the flow to their PNGs; the copy's drawings take them
  // by their order, before the pages' cuts are merged.
  function wordDocument(pictures) {
    const M = mods.DocModel;
    const copy = state.flow.cloneNode(true);
    const drawings = new Map();
    if (pictures && pictures.size) {
      const copied = Array.from(copy.querySelectorAll('svg'));
      Array.from(state.flow.querySelectorAll('svg')).forEach((svg, i) => {
        if (pictures.has(svg) && copied[i]) drawings.set(copied[i], pictures.get(svg));
      });
    }
    if (mods.Paginate) mods.Paginate.ungroup(mods.Paginate.normalise(copy));
    const DP = mods.DocxParts;
    const source = DP && DP.sourceOf ? DP.sourceOf(state.carried, state.carriedAssets) : null;
    const doc = M.fromFlow(copy, state.manifest, { drawings, sourceKey: source ? source.key : '' });
    const P = mods.DocxPayload;
    if (!P || typeof P.build !== 'function') return doc;
    const parser = new DOMParser();
    const parse = (html) => parser.parseFromString(html, 'text/html');
    const sectionFurniture = {};
    for (const sid of Object.keys(state.sectionFurniture || {})) sectionFurniture[sid] = M.furnitureToModel(state.sectionFurniture[sid] || {}, parse);
    const m = state.manifest || {};
    const body = firstBodyLook();
    const ctx = Object.assign({
      citationStyle: m.citationStyle || (m.citations && m.citations.style) || '',
      citationsPart: state.cite ? state.cite.citationsPart() || '' : '',
      bodyFont: body.bodyFont, bodySizePt: body.bodySizePt,
      looks: M.looksOfCss((state.parsed && state.parsed.documentCss) || ''),
      header: (m.furniture && m.furniture.header) || '', footer: (m.furniture && m.furniture.footer) || '',
      furniture: M.furnitureToModel(state.furniture || {}, parse), sectionFurniture,
      headingNumbers: Array.isArray(m.headingNumbers) ? m.headingNumbers : undefined,
      headingLists: Array.isArray(m.headingLists) ? m.headingLists : undefined,
      lang: M.wordLanguage(m),
      comments: Review.savedComments(), changes: Object.values(Review.liveChanges()),
    }, M.lineNumbersOf(m), M.sectionDirectionOf(m), M.protectionOf(m), M.wordSettingsOf(m), M.tableStylesOf(m), M.widowDefaultOf(m),
    DP ? DP.toPayload(state.carried, state.carriedAssets) : {});
    const out = P.build(doc, ctx);
    // Beside the body, the file goes back as it came when the page reads it as it did on opening.
    if (source) out.sourceUnedited = DP.restAsOpened(out, source, state.opened);
    return out;
  }

  async function writeDocx(id, keepOriginal) {
    const M = mods.DocModel;
    if (!M || typeof M.fromFlow !== 'function') throw new Error('Word files cannot be written without the document model');
    if (state.cite) await state.cite.refreshCitationsPart();
    // The charts were drawn from their tables before the notice (every caller does that first).
    // Inline drawings go as their pictures.
    const pictures = mods.TavlenDialogs && mods.TavlenDialogs.drawingPictures ? await mods.TavlenDialogs.drawingPictures(state.flow) : null;
    const doc = wordDocument(pictures);
    if (keepOriginal) {
      const kept = await Services.invoke('keep_original', { id });
      if (kept !== null && kept !== undefined) Services.toast('Kept a copy of the original as ' + kept);
    }
    await Services.invoke('export_docx', { id, doc });
  }

  function printDocument() {
    if (!state.ready || !state.doc) return;
    const pages = Painting.sectionPages();
    if (pages) {
      const sizes = new Set(Object.values(pages).map((g) => Math.round(g.width) + 'x' + Math.round(g.height)));
      if (sizes.size > 1) {
        Services.toast('This document is on more than one paper size, which Print would shrink to fit. Export PDF keeps each page on its paper; print the PDF.', 'info');
        exportPdf();
        return;
      }
    }
    Painting.repaginate({ gap: 0 });
    setTimeout(() => {
      // A layout for the screen may have come in between (a face that loaded): print's own again.
      if (state.layoutGap !== 0) Painting.repaginate({ gap: 0 });
      state.lineDetach = Painting.attachLineNumbers(0);
      if (state.lineDetach && mods.TavlenLines) mods.TavlenLines.remove(state.doc);
      const doc = state.doc;
      const sheets = Frame.frameStyle(doc, 'tavlen-print', 'print', printSheetsCss());
      const win = doc.defaultView;
      try { win.focus(); win.print(); } catch (e) { /* no print here */ }
      setTimeout(() => { sheets.remove(); Painting.repaginate(); }, 400);
    }, 120);
  }

  // The engine's sheet is a whole number of pixels, up to one short of the page's own height, so
  // the flow reached past the last sheet by a fraction and printed a blank one: the last page's
  // text is padded to one pixel short of its page. Page breaks put every page's text at the top
  // of its sheet, so that is on the last.
  function printSheetsCss() {
    const last = state.pages - 1;
    const end = Painting.pageTop(last, 0) + Painting.pageGeom(last).height;
    const flow = state.flow;
    const padding = parseFloat(state.doc.defaultView.getComputedStyle(flow).paddingBottom) || 0;
    const text = flow.getBoundingClientRect().bottom - state.doc.body.getBoundingClientRect().top - padding;
    const fill = Math.max(0, end - 1 - text);
    return '@media print { ' + sheetBoxesCss(Painting.pageGeom(last)) + '\n.flow { padding-bottom: ' + fill + 'px !important; } }';
  }

  // Printers cut sheets a whole number of pixels tall (the engine one short of a page, the PDF
  // browser one over), so page boxes set one page height apart drifted off their sheets by that
  // fraction a page, a footer falling off by the seventies. Laid in the flow with a break before
  // each, every box starts at the top of its own sheet, as every page's text does. Each box takes
  // half its height back, so the next stands on the same sheet until its break moves it on; the
  // last is one pixel short of its page, its footer where it was, so it adds no sheet. The rules
  // outweigh the chrome's, which stands after them in the head.
  function sheetBoxesCss(g) {
    return [
      'html #tavlen-pages { position: relative; inset: auto; display: flow-root; height: 0; overflow: visible; }',
      // A shape reaching past its page's edge is cut at the paper's: below the last page it
      // would print a sheet of its own.
      'html #tavlen-pages > .tavlen-page { position: relative; top: 0 !important; margin-bottom: ' + (-Math.floor(g.height / 2)) + 'px; overflow: clip; }',
      'html #tavlen-pages > .tavlen-page + .tavlen-page { break-before: page; }',
      'html #tavlen-pages > .tavlen-page:last-child { height: ' + (g.height - 1) + 'px !important; }',
      'html #tavlen-pages > .tavlen-page:last-child > .pg-foot { margin-bottom: -1px; }',
    ].join('\n');
  }


  // ---- PDF: printable documents, runs of one paper, the PDF writer and the Export buttons ---------

  // The paper rules of a printable document, for the geometry `g` of its (first) paper.
  function pdfCss(g) {
    const last = state.pages - 1;
    const bottom = Painting.pageTop(last, 0) + Painting.pageGeom(last).height;
    const ht = Math.max(8, g.marginTop / 2.4), fb = Math.max(8, g.marginBottom / 2.4);
    return [
      '@page { size: ' + g.width + 'px ' + g.height + 'px; margin: 0; }',
      'html, body { margin: 0 !important; padding: 0 !important; background: #ffffff !important; }',
      // A body ending exactly on a page boundary can round into an extra blank page. Anything
      // reaching past the paper's right edge (a long equation, a drawing set off the page) is
      // cut there: the printing browser would shrink every page to fit it.
      'body { position: relative; width: ' + Painting.frameWidth() + 'px; min-height: ' + (bottom - 1) + 'px !important; overflow-x: clip !important; }',
      '#tavlen-pages { position: absolute; inset: 0; z-index: 0; }',
      '.tavlen-page { position: absolute; left: 0; width: ' + g.width + 'px; height: ' + g.height + 'px; background: transparent !important; box-shadow: none !important; }',
      '.tavlen-page::after { display: none !important; }',
      '.tavlen-page .pg-head, .tavlen-page .pg-foot { position: absolute; left: var(--pg-l, ' + g.left + 'px); right: var(--pg-r, ' + g.right + 'px); }',
      '.tavlen-page .pg-head { top: var(--pg-ht, ' + ht + 'px); }',
      '.tavlen-page .pg-foot { bottom: var(--pg-fb, ' + fb + 'px); }',
      '.tavlen-page .pg-background { position: absolute; inset: 0; overflow: hidden; -webkit-print-color-adjust: exact; print-color-adjust: exact; }',
      // The paper's own bottom margin ends the last page: the flow's padding below it would
      // push the last lines onto a sheet of their own.
      '.flow { position: relative; z-index: 1; margin: 0 !important; padding-bottom: 0 !important; }',
      state.sectionLayout ? '' : '.flow { width: ' + g.contentWidth + 'px !important; left: ' + g.left + 'px; }',
      '.s-pagebreak { height: 0 !important; margin: 0 !important; border: 0 !important; }',
      // The paginator's breaks are the printer's: only page-start gaps break.
      '.page-gap[data-page-start] { break-before: page; height: ' + g.top + 'px !important; }',
      PAGE_FIRST + ' { margin-top: 0 !important; }',
      Painting.sectionPrintCss(),
      'html .page-gap[data-page-start][data-gap-top] { height: var(--pg-gap-top) !important; }',
      sheetBoxesCss(g),
    ].join('\n');
  }

  // The rules of one run: its paper, the body as wide as the paper and as tall as its pages.
  function runCss(run) {
    const g = run.geom;
    let height = 0;
    for (let i = run.from; i < run.to; i++) height += Painting.pageGeom(i).height;
    return [
      '@page { size: ' + g.width + 'px ' + g.height + 'px; margin: 0; }',
      'html, body { overflow: hidden !important; }',
      'body { width: ' + (run.shift + g.width) + 'px !important; min-height: ' + (height - 1) + 'px !important; margin-left: ' + (-run.shift) + 'px !important; }',
      run.first ? '' : '.flow { padding-top: ' + g.top + 'px !important; }',
    ].join('\n');
  }

  // The frame's document as a standalone printable one: no hidden text, nothing editable, no
  // script, nothing it could fetch, and the paper rules last in its head.
  function printableClone(css, cut) {
    const html = state.doc.documentElement.cloneNode(true);
    wholeLineHeights(state.doc.documentElement, html);
    oneLineTabs(state.doc.documentElement, html);
    if (mods.TavlenWrap && typeof mods.TavlenWrap.printBothSides === 'function') {
      try { mods.TavlenWrap.printBothSides(state.doc.documentElement, html, state.flow); } catch (e) { fault('wrap', e); /* the copy keeps the page's gaps */ }
    }
    // The copy is written without the layout's wrappers (its rules name the flow's own children),
    // and a run is cut while it still matches the flow block for block.
    const copiedFlow = html.querySelector('#flow');
    if (copiedFlow && mods.Paginate) mods.Paginate.ungroup(copiedFlow);
    if (cut) cut(html);
    const head = html.querySelector('head');
    const body = html.querySelector('body');
    for (const el of Array.from(html.querySelectorAll('script, [data-tavlen-hidden], link[rel="stylesheet"], meta[http-equiv]'))) el.remove();
    const flow = html.querySelector('#flow');
    if (flow) { flow.removeAttribute('contenteditable'); flow.removeAttribute('spellcheck'); }
    if (body) body.classList.remove('tavlen-guides');
    const layer = html.querySelector('#tavlen-pages');
    const backgrounds = !!(state.manifest.furniture && state.manifest.furniture.printBackgrounds === true);
    if (layer) {
      // The layer stands in the flow before the text: on the text's first paper, or the browser
      // breaks between the two and the text starts a sheet late.
      layerPaper(layer, flow && flow.firstElementChild);
      layer.setAttribute('data-print-backgrounds', backgrounds ? 'on' : 'off');
      if (!backgrounds) for (const bg of Array.from(layer.querySelectorAll('.pg-background'))) bg.remove();
    }
    // A PDF carries only the faces a document brings whose licence lets them be passed on; the
    // others are drawn there in their stand-ins.
    const carried = html.querySelector('#tavlen-embedded-fonts');
    if (carried) { if (state.embeddedPrintCss) carried.textContent = state.embeddedPrintCss; else carried.remove(); }
    // The program's own faces go to the host by their file's name, not as megabytes of data
    // URL per print: the host stages the files it carries beside the page (or their data), and
    // the page may read those ('self': the staged page's own folder, a file address).
    for (const id of ['tavlen-bundled-fonts', 'tavlen-word-fonts']) {
      const el = html.querySelector('#' + id);
      if (el) el.textContent = namedFaces(el.textContent);
    }
    const policy = state.doc.createElement('meta');
    policy.setAttribute('http-equiv', 'Content-Security-Policy');
    policy.setAttribute('content', "default-src 'none'; style-src 'unsafe-inline' data:; font-src data: 'self'; img-src data:");
    head.insertBefore(policy, head.firstChild);
    const style = state.doc.createElement('style');
    style.textContent = css;
    head.appendChild(style);
    return html;
  }

  // The page's engine sets a line a whole pixel high (a line height of 19.8px is 19px), and the
  // pages were broken so; the printing browser keeps the fraction, and a page's text then ran
  // past its foot, over the footer, by as much as a line. The copy takes the heights the pages
  // were broken with. `copy` is a fresh clone of `live`: element for element the same.
  // A line of tab stops (a contents or figure list's: text, dots, the page number at the right
  // stop) is filled to its stop here, and the printing browser sets some text a few pixels wider:
  // the number went on to a line of its own, and the lines after it down the page. A paragraph
  // of such a line that is one line here stays one line in the copy.
  function oneLineTabs(live, copy) {
    const from = live.getElementsByTagName('*');
    const to = copy.getElementsByTagName('*');
    if (from.length !== to.length) return;
    const range = state.doc.createRange();
    for (let i = 0; i < from.length; i++) {
      const el = from[i];
      if (!el.hasAttribute('data-tavlen-tabs') || !el.querySelector('.doc-tab')) continue;
      range.selectNodeContents(el);
      const boxes = Array.from(range.getClientRects()).filter((r) => r.width > 0 && r.height > 0);
      if (!boxes.length) continue;
      const top = boxes[0].top, h = boxes[0].height;
      if (boxes.every((r) => Math.abs(r.top - top) < Math.max(2, h / 2))) to[i].style.setProperty('white-space', 'nowrap', 'important');
    }
  }

  // Where the pages counted a block's lines at their own height, the copy keeps that height, as
  // Word sets it: floored, a page of 13.4 pt lines printed them 12.75 pt apart, and its lines
  // stood ever higher than Word's down the page.
  function wholeLineHeights(live, copy) {
    const from = live.getElementsByTagName('*');
    const to = copy.getElementsByTagName('*');
    if (from.length !== to.length) return;
    const view = state.doc.defaultView;
    const P = mods.Paginate;
    // A block carrying line numbers keeps the whole pixels they were set beside.
    const numbered = (el) => !!(el.tagName === 'LI' ? el.parentNode : el).querySelector('[data-tavlen-generated="line-number"]');
    const keeps = P && typeof P.wordLines === 'function' ? (el) => P.wordLines(state.flow, el) && !numbered(el) : () => false;
    for (let i = 0; i < from.length; i++) {
      if (keeps(from[i])) { i += from[i].getElementsByTagName('*').length; continue; }
      const lh = view.getComputedStyle(from[i]).lineHeight;
      if (!lh || lh.slice(-2) !== 'px') continue;
      const v = parseFloat(lh);
      if (!(v > 0) || Number.isInteger(v)) continue;
      to[i].style.setProperty('line-height', Math.floor(v) + 'px', 'important');
    }
  }

  function namedFaces(css) {
    const WF = root.WordFonts;
    return css.replace(/url\((["']?)(data:font\/ttf;base64,[A-Za-z0-9+\/=]+)\1\)/g, (whole, quote, url) => {
      const file = state.bundledFiles.get(url) || (WF && WF.servedAs ? WF.servedAs(url) : null);
      return file && /^fonts\/[A-Za-z0-9._-]+\.ttf$/.test(file) ? 'url(tavlen-asset:' + file + ')' : whole;
    });
  }

  function serialiseClone(html) { return '<!DOCTYPE html>\n' + html.outerHTML; }

  // The pages as laid out for print, grouped into runs of one paper, and a run of more than
  // `limit` pages cut at the next page `cuttable` allows: a printing browser holds every page
  // of what it prints at once, and a document of thousands of pages took it gigabytes.
  function pageRuns(limit, cuttable) {
    const runs = [];
    for (let i = 0; i < state.pages; i++) {
      const g = Painting.pageGeom(i);
      const paper = Math.round(g.width) + 'x' + Math.round(g.height);
      const last = runs[runs.length - 1];
      if (last && last.paper === paper && (last.to - last.from < limit || !cuttable(i))) { last.to = i + 1; continue; }
      // `cut`: a run that goes on the paper of the one before, at a page the text ran on to.
      runs.push({ paper, from: i, to: i + 1, geom: g, first: !runs.length, cut: !!last && last.paper === paper });
    }
    return runs;
  }

  // The whole document as one printable document, the pages already broken.
  function paginatedDocument() {
    Painting.repaginate({ gap: 0, grouped: true });
    return serialiseClone(printableCopy(null));
  }

  // The printable copy of the whole, from the pages laid out for print; `cut` as printableClone's.
  function printableCopy(cut) {
    const detach = Painting.attachLineNumbers(0);
    try {
      return printableClone(pdfCss(state.geom), cut);
    } finally {
      if (detach) detach();
    }
  }

  // The layer of page boxes goes on its run's first paper: the paper of the section its text
  // starts in, as the whole document's layer.
  function layerPaper(layer, first) {
    const sect = first && first.getAttribute('data-tavlen-sect');
    const papers = sect && Painting.sectionPages();
    if (papers && papers[sect]) layer.style.setProperty('page', pageName(sect)); else layer.style.removeProperty('page');
  }

  // Pages a printing browser is given at once (the tests set fewer).
  const PRINT_RUN_PAGES = 40;
  let printRunPages = PRINT_RUN_PAGES;
  function setPrintRunPages(n) { printRunPages = n > 0 ? n : PRINT_RUN_PAGES; }

  // One printable document per run of pages: a run of pages on one paper, and a long document
  // in runs of some tens of pages, which the host prints one after another and joins.
  function paginatedDocuments() {
    // The runs are found on the layout the copy is made from.
    Painting.repaginate({ gap: 0, grouped: true });
    // Paper changes only at a section break, where a page-start gap stands before the block
    // the page starts with. Pages broken inside a table have no gap of their own, so the gap is
    // found from the run's first block, not by counting gaps.
    const children = mods.Paginate.tops(state.flow);
    const at = new Map(children.map((el, k) => [el, k]));
    const startOf = (i) => {
      const first = state.pageFirsts && state.pageKinds && state.pageKinds[i] === 's' ? state.pageFirsts[i] : null;
      const k = first && at.has(first) ? at.get(first) : -1;
      return k > 0 && children[k - 1].matches('.page-gap[data-page-start]') ? k - 1 : -1;
    };
    const runs = pageRuns(printRunPages, (i) => startOf(i) >= 0);
    const starts = runs.slice(1).map((run) => startOf(run.from));
    if (runs.length < 2 || starts.some((k, n) => k < 0 || (n && k <= starts[n - 1]))) return [serialiseClone(printableCopy(null))];
    // Where each run's first page box stands, read while the pages are laid out.
    const boxes = Array.from(state.doc.querySelectorAll('#tavlen-pages > .tavlen-page'));
    const shifts = runs.map((run) => (boxes[run.from] ? boxes[run.from].offsetLeft : 0));
    // One copy of the whole, each block and page box given to its run while the copy still
    // matches the flow block for block; each run is then written with only its own. A copy
    // per run cost the whole document once for every run.
    const runOf = new Map();
    const tops = Painting.pageTopList(0);
    const copy = printableCopy((html) => {
      let n = 0;
      const kids = Array.from(html.querySelector('#flow').children);
      kids.forEach((el, k) => {
        while (n < starts.length && k > starts[n]) n++;
        if (n < starts.length && k === starts[n]) return;  // the gap that starts the next run goes with neither
        runOf.set(el, n);
        // A run cut where the text ran on to a page starts without the gap that dropped its
        // first block's space before in the whole (a hard page break keeps it).
        if (n && runs[n].cut && k === starts[n - 1] + 1 && !kids[k - 1].hasAttribute('data-gap-hard')) el.style.setProperty('margin-top', '0px', 'important');
        // Drawings set on the page stand in the flow where the whole document put them: up by
        // the pages before the run, or they hang sheets below its text.
        const lift = tops[runs[n].from];
        if (lift && el.style.position === 'absolute' && /px$/.test(el.style.top)) el.style.top = (parseFloat(el.style.top) - lift) + 'px';
      });
      const layer = html.querySelector('#tavlen-pages');
      if (!layer) return;
      let r = 0;
      Array.from(layer.children).forEach((box, i) => {
        while (r < runs.length && i >= runs[r].to) r++;
        if (r >= runs.length) return;
        runOf.set(box, r);
        box.style.top = (tops[i] - tops[runs[r].from]) + 'px';
      });
    });
    // Each block and box is written once, into its run's text; the copy is cut down to its
    // frame, which each run's text is written into. Moving the blocks in and out of the copy for
    // each run cost a tenth of a second a run.
    const flow = copy.querySelector('#flow');
    const layer = copy.querySelector('#tavlen-pages');
    const own = runs.map(() => ({ blocks: [], boxes: [], first: null }));
    for (const el of flow.children) {
      if (!runOf.has(el)) continue;
      const run = own[runOf.get(el)];
      if (!run.first) run.first = el;
      run.blocks.push(el.outerHTML);
    }
    if (layer) for (const box of layer.children) if (runOf.has(box)) own[runOf.get(box)].boxes.push(box.outerHTML);
    const FLOW = '<!--tavlen-run-flow-->', BOXES = '<!--tavlen-run-boxes-->';
    flow.replaceChildren(state.doc.createComment(FLOW.slice(4, -3)));
    if (layer) layer.replaceChildren(state.doc.createComment(BOXES.slice(4, -3)));
    // The paper rules stand last in the copy's head (printableClone).
    const paper = copy.querySelector('head').lastElementChild;
    // The rules of a paper are the same for each of its runs (and reading them walks the document).
    const papers = new Map();
    return runs.map((run, n) => {
      if (!papers.has(run.paper)) papers.set(run.paper, pdfCss(run.geom));
      paper.textContent = papers.get(run.paper) + '\n' + runCss(Object.assign(run, { shift: shifts[n] }));
      if (layer) layerPaper(layer, own[n].first);
      const frame = serialiseClone(copy);
      // The marks are found in the frame alone, before any block's text is in it.
      const cuts = [[frame.lastIndexOf(FLOW), FLOW, own[n].blocks], [layer ? frame.lastIndexOf(BOXES) : -1, BOXES, own[n].boxes]]
        .filter((c) => c[0] >= 0).sort((x, y) => x[0] - y[0]);
      let html = '', at = 0;
      for (const [k, mark, parts] of cuts) { html += frame.slice(at, k) + parts.join(''); at = k + mark.length; }
      html += frame.slice(at);
      own[n] = null;  // written: the run's text is all that is kept of it
      return html;
    });
  }

  // Prints the open document to the chosen file. With `convert`: no toasts, failures thrown.
  async function writePdf(id, options) {
    const convert = !!(options && options.convert);
    // A conversion ends once the PDF is finished: laying a long document out again for a
    // screen nobody looks at would only hold the job up.
    let screen = convert;
    try {
      if (!state.ready) throw new Error('There is no document open');
      if (!convert) Services.toast('Rendering the PDF ...');
      // The browser starts while the pages are laid out for it (a conversion's started with the job).
      if (!convert) Services.invoke('pdf_prepare', {}).catch(() => null /* the export starts its own */);
      if (state.step) state.step('pdf');
      if (state.bundledPromise) await state.bundledPromise;
      if (state.step) state.step('fonts');
      const docs = paginatedDocuments();
      if (state.step) state.step('staged');
      const m = state.manifest || {};
      const meta = {
        title: Services.adoptTitle() || (typeof m.title === 'string' ? m.title : '') || '',
        author: (m.author && typeof m.author.name === 'string' && m.author.name) || '',
        created: typeof m.created === 'string' ? m.created : '',
      };
      const args = { id, html: docs[0], meta };
      if (docs.length > 1) args.runs = docs;
      // In one message: the person (or the job) waits on nothing else.
      const printed = Services.invoke('export_pdf', args, { whole: true });
      // The printable copies are made: the screen gets its pages with their gaps back while
      // the browser prints, not after it.
      if (!screen) { screen = true; Painting.repaginate(); }
      await printed;
    } catch (e) {
      if (convert) throw e;
      Services.toast(message(e), 'error');
      return false;
    } finally {
      if (!screen) Painting.repaginate();
    }
    if (!convert) {
      const EF = root.EmbeddedFonts, WF = root.WordFonts;
      let note = '';
      if (EF && typeof EF.pdfNote === 'function' && WF && WF.STAND_INS) {
        try { note = EF.pdfNote(state.embeddedFontsListed, WF.STAND_INS) || ''; } catch (e) { fault('embedded fonts', e); note = ''; /* the note is a courtesy: the PDF is written */ }
      }
      Services.toast('Saved ' + Services.fileLabel(id) + (note ? '. ' + note : ''), 'success');
    }
    return true;
  }

  async function exportPdf() {
    if (!state.ready) return;
    const picked = await Services.pickSave('PDF', ['pdf'], (Services.adoptTitle() || 'document') + '.pdf');
    if (!picked) return;
    await writePdf(picked.id);
  }

  // Word from the File page: the same notice Save gives, then the Word writer; the open document
  // stays the file it is.
  async function exportDocx() {
    if (!state.ready) return;
    const picked = await Services.pickSave('Word document', ['docx'], (Services.adoptTitle() || 'document') + '.docx');
    if (!picked) return;
    const F = mods.QueltFormats;
    await Saving.redrawCharts();
    const notice = Saving.savingLosses('docx', false);
    if (notice.sentences.length && F && typeof F.confirmLoss === 'function') {
      const answer = await F.confirmLoss({ intent: 'change', sentences: notice.sentences, losses: notice.losses, targetLabel: F.label('tavlen', 'docx'), fileLabel: 'Word file', offerCopy: false });
      if (answer === 'cancel') return;
      for (const k of notice.keys) state.lossAcknowledged.add(k);
    }
    try {
      await writeDocx(picked.id, true);
      Services.toast('Saved ' + Services.fileLabel(picked.id), 'success');
    } catch (e) {
      Services.toast(message(e), 'error');
    } finally {
      Painting.scheduleLayout();
    }
  }

  function wirePdfExport() {
    // PDF and Word wait for the File page to be gone before they start.
    $('btn-export-pdf').addEventListener('click', () => { FilePage.hideBackstage(); setTimeout(exportPdf, 120); });
    $('btn-export-docx').addEventListener('click', () => { FilePage.hideBackstage(); setTimeout(exportDocx, 120); });
  }

  // ---- end of the PDF block -----------------------------------------------------------------------

  // What the other regions may call.
  const Exports = Object.freeze({
    documentHtml, fileText, withoutHiddenHtml, scanForFormat, writeCopy, writeDocx, printDocument,
    writeMarkdown, wireMarkdownExport, writePdf, exportPdf, exportDocx, describeExport, wirePdfExport,
    paginatedDocument, paginatedDocuments, setPrintRunPages,
  });

  // ==== file page: the File page and its controls ====================================================

  // The File page covers the ribbon's panel: while it is up no tab reads as open. The tab that was
  // open comes back when the page is left by its back arrow (a picked tab takes its place).
  function showBackstage(page) {
    const b = $('backstage');
    b.classList.remove('hidden');
    selectBackstage(page || 'info');
    Opening.renderRecent();
    showAccount();
    fillInfo();
    Exports.describeExport();
    const active = document.querySelector('.ribbon-tab.active');
    if (active && active.dataset.tab && active.dataset.tab !== 'file') state.tabBeforeFile = active.dataset.tab;
    for (const t of document.querySelectorAll('.ribbon-tab')) t.classList.remove('active');
    // The page takes the keys: left in the document behind it, they typed over its selection
    // unseen.
    if (!b.contains(document.activeElement)) {
      const item = b.querySelector('.backstage-item.active') || $('backstage-back');
      if (item) item.focus({ preventScroll: true });
    }
  }
  function backstageOpen() { const b = $('backstage'); return !!b && !b.classList.contains('hidden'); }
  // `restore` false (Escape) leaves the tabs as they are.
  function hideBackstage(restore) {
    const b = $('backstage');
    if (!b) return;
    const was = !b.classList.contains('hidden');
    const held = b.contains(document.activeElement);
    b.classList.add('hidden');
    // Keys the page held go back to the text (not when a dialog has them now).
    if (was && held && !document.querySelector('.modal:not(.hidden)')) Ribbon.focusText();
    const tab = state.tabBeforeFile;
    if (!was || restore === false || !tab) return;
    state.tabBeforeFile = null;
    for (const t of document.querySelectorAll('.ribbon-tab[data-tab]')) t.classList.toggle('active', t.dataset.tab === tab);
  }
  function selectBackstage(page) {
    for (const el of document.querySelectorAll('.backstage-item')) el.classList.toggle('active', el.dataset.page === page);
    for (const el of document.querySelectorAll('.backstage-page')) el.classList.toggle('active', el.dataset.page === page);
  }
  // Four lines of text: a file name is never read as markup.
  function fillInfo() {
    const el = $('backstage-stats');
    if (!el || !state.manifest) return;
    const wc = mods.Commands ? mods.Commands.wordCount() : { words: 0, chars: 0 };
    el.textContent = '';
    const rows = [
      'Pages: ' + String(state.pages),
      'Words: ' + String(wc.words),
      'Characters: ' + String(wc.chars),
      'File: ' + (state.path ? Services.fileLabel(state.path) : 'not saved yet'),
    ];
    for (const line of rows) { const d = document.createElement('div'); d.textContent = line; el.appendChild(d); }
  }

  // The New section's templates: name, note, title, and the body's blocks.
  const TEMPLATES = [
    { name: 'Blank', note: 'One title, one paragraph', title: 'Untitled document' },
    { name: 'Report', note: 'Title, summary, numbered sections', title: 'Report', body: [
      '<h1 class="s-title">Report title</h1>', '<p class="s-subtitle">Subtitle, author, date</p>',
      '<h1 class="s-h1">Summary</h1>', '<p class="s-body">What this is about, in a paragraph.</p>',
      '<h1 class="s-h1">Background</h1>', '<p class="s-body">Start writing.</p>',
      '<h1 class="s-h1">Method</h1>', '<p class="s-body">Start writing.</p>',
      '<h1 class="s-h1">Results</h1>', '<p class="s-body">Start writing.</p>'].join('\n') },
    { name: 'Letter', note: 'Address, salutation, sign off', title: 'Letter', body: [
      '<p class="s-body" style="text-align: right">Your address<br>Your city</p>', '<p class="s-body">Their name<br>Their address</p>',
      '<p class="s-body">Dear name,</p>', '<p class="s-body">Start writing.</p>', '<p class="s-body">Yours sincerely,</p>',
      '<p class="s-body">Your name</p>'].join('\n') },
    { name: 'Paper', note: 'Abstract, sections, references', title: 'Paper', body: [
      '<h1 class="s-title">Paper title</h1>', '<p class="s-subtitle">Authors, affiliation</p>',
      '<h2 class="s-h2">Abstract</h2>', '<p class="s-body">One paragraph.</p>',
      '<h1 class="s-h1">Introduction</h1>', '<p class="s-body">Start writing.</p>',
      '<h1 class="s-h1">Methods</h1>', '<p class="s-body">Start writing.</p>',
      '<h1 class="s-h1">Results</h1>', '<p class="s-body">Start writing.</p>',
      '<h1 class="s-h1">Discussion</h1>', '<p class="s-body">Start writing.</p>',
      '<h1 class="s-h1">References</h1>', '<ol><li>Author, year. Title.</li></ol>'].join('\n') },
  ];

  function wireFilePage() {
    $('backstage-back').addEventListener('click', () => hideBackstage(true));
    for (const item of document.querySelectorAll('.backstage-item')) item.addEventListener('click', () => selectBackstage(item.dataset.page));
    // The file line names the file written at once.
    $('btn-save').addEventListener('click', () => Saving.save(false).then(fillInfo));
    $('btn-save-as').addEventListener('click', () => Saving.save(true).then(fillInfo));
    $('btn-open').addEventListener('click', Opening.openBrowse);
    $('btn-import-docx').addEventListener('click', Opening.importDocx);
    $('btn-import-md').addEventListener('click', Opening.importMarkdown);
    $('btn-import').addEventListener('click', Opening.importBrowse);
    Exports.wireMarkdownExport();
    Exports.wirePdfExport();
    // Print waits for the File page to be gone, so the dialog shows the document and not the page.
    $('btn-print-dialog').addEventListener('click', () => { hideBackstage(); setTimeout(Exports.printDocument, 150); });
    $('meta-title').addEventListener('change', () => Services.markDirty(true));
    $('meta-author').addEventListener('change', () => Services.markDirty(true));
    $('meta-tags').addEventListener('change', () => Services.markDirty(true));
    const F = mods.QueltFormats;
    if (F) state.formatPicker = F.mountPicker($('format-picker'), { app: 'tavlen', selected: 'qtvn', onChoose: (id) => { state.newFormat = id; } });
    const grid = $('template-grid');
    for (const t of TEMPLATES) {
      const b = document.createElement('button');
      b.className = 'template-card';
      const strong = document.createElement('strong');
      strong.textContent = t.name;
      const small = document.createElement('span');
      small.textContent = t.note;
      b.append(strong, small);
      b.addEventListener('click', () => Opening.replaceGuard('starting a new document', () => Opening.newDocument(t.body ? { title: t.title, body: t.body } : { title: t.title })));
      grid.appendChild(b);
    }
  }

  // The Login section: who is signed in, the places to send documents, where the sign-in is kept,
  // and the Sign in, Sign out and Check again buttons (the account itself is shell/account.js).
  function accountSummary(st, ended) {
    if (!st.signedIn) {
      if (ended && ended.reason) return ended.reason + ' You have been signed out on this machine. ' + 'Signing in again is all that is needed; nothing here was lost.';
      return 'Not signed in. Everything here works anyway; an account is for what runs on our side.';
    }
    return 'Signed in as ' + (st.name || st.username) + '.';
  }

  function fillAccountDetail(list, where) {
    const detail = $('account-detail');
    if (!detail) return;
    detail.textContent = '';
    const p = document.createElement('p');
    p.className = 'account-destinations';
    const names = list.map((d) => (d && typeof d.name === 'string' ? d.name : '')).filter(Boolean);
    p.textContent = names.length ? 'Send documents to: ' + names.join(', ') + '.' : 'This account has no places to send documents yet.';
    detail.appendChild(p);
    if (where) {
      const kept = document.createElement('p');
      kept.className = 'account-store backstage-note';
      kept.textContent = 'Your sign-in is kept in ' + where + '; settings.json never holds it.';
      detail.appendChild(kept);
    }
    detail.classList.remove('hidden');
  }

  async function showAccount() {
    const A = mods.Account;
    const summary = $('account-summary');
    if (!A || !summary) return;
    let st;
    try { st = await A.signInState(); } catch (e) { summary.textContent = 'The account could not be read on this machine.'; return; }
    summary.textContent = accountSummary(st, A.sessionEnded());
    for (const [id, on] of [['btn-sign-in', !st.signedIn], ['btn-sign-out', st.signedIn], ['btn-account-refresh', st.signedIn]]) {
      const b = $(id);
      if (b) b.classList.toggle('hidden', !on);
    }
    if (!st.signedIn) { const d = $('account-detail'); if (d) d.classList.add('hidden'); return; }
    if (!state.accountAskedSite && !A.storedWhere()) {
      state.accountAskedSite = true;
      await A.refresh();
      return showAccount();
    }
    fillAccountDetail(await A.destinations(), A.storedWhere());
  }

  function refreshNameSwitch() { if (state.accountNameSwitch && typeof state.accountNameSwitch.refresh === 'function') state.accountNameSwitch.refresh(); }

  function wireAccount() {
    const A = mods.Account;
    const click = (id, fn) => { const el = $(id); if (el && A) el.addEventListener('click', () => fn(el)); };
    click('btn-sign-in', async (button) => {
      button.disabled = true;
      $('account-summary').textContent = 'Waiting for the browser…';
      try {
        await A.signIn('tavlen', 'Tavlen', {});
        Services.toast('Signed in', 'success');
      } catch (e) {
        Services.toast(message(e), 'error');
      }
      button.disabled = false;
      await showAccount();
      refreshNameSwitch();
    });
    click('btn-sign-out', async () => {
      await A.signOut();
      Services.toast('Signed out on this machine');
      await showAccount();
      refreshNameSwitch();
    });
    click('btn-account-refresh', async () => {
      $('account-summary').textContent = 'Checking…';
      await A.refresh();
      await showAccount();
    });
    for (const item of document.querySelectorAll('.backstage-item[data-page="about"]')) {
      item.addEventListener('click', () => { if (mods.QueltAbout) mods.QueltAbout.fill($('about-body')); });
    }
    const N = mods.QueltNameInDocuments;
    const holder = $('account-name-in-documents');
    if (N && holder) {
      // a switch that cannot mount leaves the section without it; nothing else depends on it
      N.mount({ into: holder, invoke: Services.invoke })
        .then((m) => { state.accountNameSwitch = m; })
        .catch(() => { holder.textContent = ''; /* the section goes without the switch */ });
    }
    const reviewer = $('reviewer-name');
    if (reviewer) {
      reviewer.value = Services.storage.get(REVIEWER_KEY) || '';
      reviewer.addEventListener('change', () => Services.storage.set(REVIEWER_KEY, reviewer.value.trim()));
    }
  }

  // What the other regions may call.
  const FilePage = Object.freeze({
    showBackstage, hideBackstage, backstageOpen, showBackstageStats: fillInfo, wireFilePage, wireAccount,
  });

  // ==== insert: pictures, tables, contents, sections, notes, cross-references, links and anchors =====

  function pickedImage() {
    const sel = state.doc && state.doc.getSelection();
    if (!sel || !sel.rangeCount) return null;
    const r = sel.getRangeAt(0);
    if (r.startContainer !== r.endContainer || r.endOffset !== r.startOffset + 1) return null;
    const n = r.startContainer.childNodes[r.startOffset];
    return n && n.tagName === 'IMG' && state.flow.contains(n) ? n : null;
  }

  function selectedImage() {
    const picked = pickedImage();
    if (picked) return picked;
    const C = mods.Commands;
    for (const b of C ? C.selectedBlocks() : []) {
      if (b.tagName === 'IMG') return b;
      const img = b.querySelector('img');
      if (img) return img;
    }
    return null;
  }

  function tableOp(kind, where, label) {
    if (!state.ready) return;
    const sel = state.doc.getSelection();
    const anchor = sel && sel.rangeCount ? sel.anchorNode : null;
    const el = anchor && (anchor.nodeType === 1 ? anchor : anchor.parentElement);
    const cell = el && state.flow.contains(el) ? el.closest('td, th') : null;
    if (!cell) { Services.toast('Put the caret in a table first.'); return; }
    const TT = mods.TavlenTables;
    if (!TT) return;
    let answer = null;
    Editing.runEdit(label, () => {
      // Found after the edit has made a table cut over pages whole: its rows are in the first
      // piece, and the rest of a row cut across a page is back in its cells, where the caret is.
      const cellAt = (n) => { const e = n && (n.nodeType === 1 ? n : n.parentElement); return e && state.flow.contains(e) ? e.closest('td, th') : null; };
      const here = cellAt(anchor) || cellAt(sel.rangeCount ? sel.anchorNode : null);
      if (!here) return;
      const table = here.closest('table');
      const focus = sel.focusNode && (sel.focusNode.nodeType === 1 ? sel.focusNode : sel.focusNode.parentElement);
      const other = focus && focus.closest('td, th');
      switch (kind) {
        case 'row': TT.insertRow(table, here, where !== 'before'); break;
        case 'col': TT.insertColumn(table, here, where !== 'before'); break;
        case 'delrow': TT.deleteRow(table, here); break;
        case 'delcol': TT.deleteColumn(table, here); break;
        case 'merge': answer = TT.merge(table, here, other && other.closest('table') === table ? other : here); break;
        case 'split': answer = TT.split(table, here); break;
        case 'header': answer = TT.toggleHeader(table); break;
        case 'deltable': table.remove(); break;
        default: break;
      }
    });
    if (answer && answer.ok === false && answer.message) Services.toast(answer.message);
    if (kind === 'deltable') Ribbon.setContext('');
  }

  function insertContents() {
    const L = mods.Live;
    if (!state.ready || !L) return;
    const existing = state.flow.querySelector('nav.s-contents');
    Editing.runEdit('contents', () => {
      const nav = existing || L.newContents(state.doc);
      L.placeAtCaret(state.flow, state.doc, nav);
    });
    Services.toast(existing ? 'Moved the table of contents here.' : 'Table of contents added. It updates as you write headings.');
  }

  function openSectionDialog(id) {
    state.sectionEditing = id;
    const s = Painting.sectionSettings(id);
    const n = s.numbering || {};
    const restart = typeof n.restart === 'number';
    $('section-numbering').value = restart ? 'restart' : 'continue';
    $('section-restart').value = String(restart ? n.restart : 1);
    $('section-format').value = n.format || '';
    $('section-hide-furniture').checked = !!(s.furniture && s.furniture.hidden);
    $('section-first-page').checked = !!(s.furniture && s.furniture.differentFirstPage);
    Services.openModal('modal-section');
  }

  function applySectionDialog() {
    Services.closeModal('modal-section');
    const id = state.sectionEditing;
    if (!id || !state.manifest) return;
    const s = JSON.parse(JSON.stringify(Painting.sectionSettings(id)));
    const numbering = Object.assign({}, s.numbering || {});
    if ($('section-numbering').value === 'restart') {
      const v = parseInt($('section-restart').value, 10);
      numbering.restart = Math.max(0, isFinite(v) ? v : 0);
    } else delete numbering.restart;
    const format = $('section-format').value;
    if (format) numbering.format = format; else delete numbering.format;
    if (Object.keys(numbering).length) s.numbering = numbering; else delete s.numbering;
    const furniture = Object.assign({}, s.furniture || {});
    for (const [box, key] of [['section-hide-furniture', 'hidden'], ['section-first-page', 'differentFirstPage']]) {
      if ($(box).checked) furniture[key] = true; else delete furniture[key];
    }
    if (Object.keys(furniture).length) s.furniture = furniture; else delete s.furniture;
    const sections = Object.assign({}, state.manifest.sections || {});
    sections[id] = s;
    state.manifest.sections = sections;
    Services.markDirty(true);
    Painting.repaginate();
  }

  function removeSectionBreak() {
    Services.closeModal('modal-section');
    const id = state.sectionEditing;
    const br = id && state.flow ? Array.from(state.flow.querySelectorAll('.s-sectionbreak')).find((b) => b.getAttribute('data-section') === id) : null;
    if (!br) return;
    if (state.history) state.history.commit('remove section break');
    br.remove();
    if (state.history) state.history.settle();
    Services.markDirty(true);
    Painting.repaginate();
  }

  function insertNote(kind) {
    const L = mods.Live;
    if (!state.ready || !L || !Services.featureAllowed(kind === 'end' ? 'endnote' : 'footnote')) return;
    const sel = state.doc.getSelection();
    if (!sel || !sel.rangeCount || !state.flow.contains(sel.getRangeAt(0).startContainer)) { Services.toast('Put the caret in the text where the note goes.'); return; }
    if (state.history) state.history.commit(kind === 'end' ? 'endnote' : 'footnote');
    Ribbon.focusText();
    const li = L.insertNote(state.flow, state.doc, kind);
    const id = li ? li.getAttribute('data-note-id') : null;
    if (state.history) state.history.settle();
    Services.markDirty(true);
    Painting.repaginate();
    if (!id) return;
    state.notePending = id;
    openNoteEditor(id, kind === 'end' ? 'Endnote' : 'Footnote');
  }

  function noteTextOf(id) {
    return state.flow ? Array.from(state.flow.querySelectorAll('ol.s-footnotes li[data-note-id]')).find((li) => li.getAttribute('data-note-id') === id) || null : null;
  }

  function openNoteEditor(id, title) {
    const li = noteTextOf(id);
    if (!li) return;
    state.noteEditing = id;
    const list = li.closest('ol.s-footnotes');
    $('note-title').textContent = title || (list && list.getAttribute('data-note-kind') === 'end' ? 'Endnote' : 'Footnote');
    $('note-text').value = li.textContent;
    Services.openModal('modal-note');
  }

  function applyNoteEditor() {
    state.notePending = null;
    Services.closeModal('modal-note');
    const li = state.noteEditing ? noteTextOf(state.noteEditing) : null;
    if (!li) return;
    const text = $('note-text').value;
    if (text === li.textContent) return;
    if (state.history) state.history.commit('note');
    li.textContent = text;
    // A footnote's text is drawn at the foot of its marker's page: the pass begins there.
    const id = state.noteEditing;
    const marker = Array.from(state.flow.querySelectorAll('sup.footnote-ref[data-note-id]')).find((m) => m.getAttribute('data-note-id') === id);
    const block = marker && mods.Paginate ? mods.Paginate.topOf(state.flow, marker) : null;
    if (block && state.layoutChanges) state.layoutChanges.blocks.add(block);
    if (state.history) state.history.settle();
    Services.markDirty(true);
    Painting.repaginate();
  }

  // A note just inserted and closed any way but Save note is taken back.
  function watchNoteCancel() {
    const m = $('modal-note');
    if (!m || !root.MutationObserver) return;
    new root.MutationObserver(() => {
      if (!m.classList.contains('hidden') || !state.notePending) return;
      state.notePending = null;
      Editing.undo();
      Services.markDirty(true);
      Painting.repaginate();
    }).observe(m, { attributes: true, attributeFilter: ['class'] });
  }

  function openXrefDialog() {
    const L = mods.Live;
    if (!state.ready || !L) return;
    mods.Paginate.normalise(state.flow);
    try { if (mods.BlockIds) mods.BlockIds.ensureIds(state.flow); } catch (e) { /* no secure random source for new ids: blocks without ids are left out of the targets */ }
    Painting.repaginate();
    const list = $('xref-target');
    list.textContent = '';
    const targets = typeof L.targets === 'function' ? L.targets(state.flow) : [];
    for (const [kind, label] of [['heading', 'Headings'], ['figure', 'Figures'], ['table', 'Tables'], ['equation', 'Equations']]) {
      const of = targets.filter((t) => t.kind === kind);
      if (!of.length) continue;
      const g = document.createElement('optgroup');
      g.label = label;
      for (const t of of) {
        const o = document.createElement('option');
        o.value = t.id;
        o.textContent = t.text || '(no text)';
        g.appendChild(o);
      }
      list.appendChild(g);
    }
    const none = !targets.length;
    $('xref-empty').textContent = none ? 'Add a heading or a caption first, then refer to it here.' : '';
    $('xref-empty').classList.toggle('hidden', !none);
    list.disabled = none;
    $('xref-ok').disabled = none;
    Services.openModal('modal-xref');
  }

  const PICTURE_EXTENSIONS = ['png', 'jpg', 'jpeg', 'gif', 'webp', 'svg'];

  async function insertPicture(options) {
    if (!state.ready || !Services.featureAllowed(options ? 'svg' : 'image')) return;
    const o = options || { name: 'Images', extensions: PICTURE_EXTENSIONS };
    const picked = await Services.pickFile(o.name, o.extensions);
    if (!picked) return;
    try {
      const url = await Services.invoke('read_as_data_url', { id: picked.id });
      Editing.runEdit('picture', () => mods.Commands.insertImage(url, ''));
    } catch (e) {
      Services.toast('Could not insert that picture: ' + message(e), 'error');
    }
  }

  async function insertGalleryFromFiles() {
    if (!state.ready || !Services.featureAllowed('gallery')) return;
    let picked;
    try { picked = await Services.invoke('pick_files', { name: 'Images', extensions: PICTURE_EXTENSIONS }); } catch (e) { Services.toast(message(e), 'error'); return; }
    if (!Array.isArray(picked) || !picked.length) return;
    try {
      const pics = [];
      for (const p of picked) pics.push({ url: await Services.invoke('read_as_data_url', { id: p.id }), alt: '' });
      Editing.runEdit('gallery', () => mods.Commands.insertGallery(pics));
    } catch (e) {
      Services.toast('Could not insert those pictures: ' + message(e), 'error');
    }
  }

  function applyWrap(box, wrap) {
    const W = mods.TavlenWrap;
    if (!W || typeof W.apply !== 'function') { box.setAttribute('data-wrap', wrap); return; }
    const T = W.tools;
    const record = typeof wrap === 'string' && T ? T.boxRecord(box, wrap) : wrap;
    W.apply(box, record, T ? T.boxSizes(box, state.flow) : undefined);
  }

  // The Picture and Text box tabs: rows of the ribbon's table, acting on the picture or box at the
  // selection; nothing without one.
  function pictureToolRows(edit, act) {
    const C = mods.Commands;
    const T = () => (mods.TavlenWrap && mods.TavlenWrap.tools) || null;
    const onPicture = (fn) => () => { const img = selectedImage(); const t = T(); if (img && t) fn(img, t); };
    const onBox = (fn) => () => {
      const sel = state.doc && state.doc.getSelection();
      const box = sel && sel.rangeCount && C ? C.textBoxOf(sel.anchorNode) : null;
      const t = T();
      if (box && t) fn(box, t);
    };
    const rows = {
      'image-width': edit('image', 'picture', onPicture((img) => { const v = $('image-width').value; if (v) img.style.width = v; }), 'change'),
      'btn-image-uncrop': edit('picture-crop', 'picture', onPicture((img, t) => t.uncrop(img, mods.DocModel && mods.DocModel.crop, state.flow))),
      'image-alt': edit(null, 'description', () => { const img = selectedImage(); if (img && C) C.setAlt(img, $('image-alt').value); }, 'input'),
      'btn-image-delete': edit('image', 'picture', onPicture((img, t) => { t.deletePicture(img); setContext(''); })),
      'btn-box-delete': edit('text-box', 'text box', onBox((box) => {
        const next = mods.Paginate.isTop(state.flow, box) ? (mods.Paginate.nextTop(box) || mods.Paginate.prevTop(box)) : (box.nextElementSibling || box.previousElementSibling);
        box.remove();
        if (next) {
          const r = state.doc.createRange();
          r.setStart(next, 0);
          r.collapse(true);
          const sel = state.doc.getSelection();
          sel.removeAllRanges();
          sel.addRange(r);
        }
        setContext('');
      })),
    };
    for (const where of ['left', 'center', 'right'])
      rows['btn-image-' + where] = edit('image', 'picture', onPicture((img, t) => t.placePicture(img, where, state.flow)));
    for (const mode of ['inline', 'square', 'top-bottom', 'behind', 'front']) {
      rows['btn-wrap-' + mode] = edit('picture-wrap', 'picture', onPicture((img, t) => t.wrapPicture(img, mode, state.flow)));
      if (mode !== 'inline') rows['btn-box-wrap-' + mode] = edit('text-box', 'text box', onBox((box) => applyWrap(box, mode)));
    }
    for (const [id, step] of [['btn-image-earlier', -1], ['btn-image-later', 1]])
      rows[id] = edit('gallery', 'picture', () => {
        const img = pickedImage();
        const t = T();
        if (!img || !t || !t.movePicture(img, step)) return;
        const r = state.doc.createRange();
        r.selectNode(img);
        const sel = state.doc.getSelection();
        sel.removeAllRanges();
        sel.addRange(r);
      });
    return rows;
  }

  function openColumnsDialog() {
    const D = mods.TavlenDialogs;
    if (D && typeof D.columns === 'function') D.columns(); else Services.openModal('modal-columns');
  }

  // ---- links and anchors ----------------------------------------------------------------------------

  function openLinkModal(kind, existing) {
    state.linkKind = kind === 'button' ? 'button' : 'link';
    state.linkEditing = existing || null;
    $('link-heading').textContent = state.linkKind === 'button' ? 'Button' : 'Link';
    $('link-text').placeholder = state.linkKind === 'button' ? 'leave empty to use the selection, or Button' : 'leave empty to use the selection';
    $('link-href').value = existing ? existing.getAttribute('href') || '' : '';
    $('link-text').value = existing ? existing.textContent : '';
    Services.openModal('modal-link');
  }

  function applyLinkModal() {
    const href = $('link-href').value.trim();
    const text = $('link-text').value;
    if (!href) { Services.closeModal('modal-link'); return; }
    // Only web, mail and in-document addresses go into a document.
    if (!linkAllowed(href)) {
      Services.toast('That address was not kept: only web (http, https), mail (mailto) and in-document (#) addresses can be linked.', 'error');
      return;
    }
    if (!Services.featureAllowed(state.linkKind === 'button' ? 'button-component' : 'link')) return;
    const C = mods.Commands;
    Editing.runEdit('link', () => {
      if (state.linkEditing && state.flow.contains(state.linkEditing)) {
        state.linkEditing.setAttribute('href', href);
        if (text && text !== state.linkEditing.textContent) state.linkEditing.textContent = text;
      } else if (state.linkKind === 'button') C.insertButton(href, text);
      else C.insertLink(href, text);
    });
    state.linkEditing = null;
    Services.closeModal('modal-link');
  }

  function showAnchorPreview() {
    const C = mods.Commands;
    const p = $('anchor-preview');
    if (p && C) p.textContent = '#' + C.anchorName($('anchor-name').value);
  }

  // ---- citations: the document's citations kept current, and the citation pane

  function fieldInFlow(f) { return !!(state.ready && f && state.flow && state.flow.contains(f)); }

  // One edit of a citation field: a ready document, the field still in the flow, a history.
  function citeEdit(f, label, fn, forced) {
    if (!fieldInFlow(f) || !state.history) return false;
    state.history.commit(label);
    const out = fn();
    state.history.settle();
    if (!out) return false;
    Services.markDirty(true);
    if (forced) state.cite.renderCitations(true, false); else Painting.scheduleLayout();
    return out;
  }

  function wireCiteSidebar() {
    const E = mods.CiteEditor;
    const S = mods.CiteSidebar;
    if (!E) return;
    state.cite = E.create({
      ready: () => state.ready, flow: () => state.flow, doc: () => state.doc, manifest: () => state.manifest,
      carried: () => state.carried, setCarried: (c) => { state.carried = c; },
      invoke: Services.invoke, Live: () => mods.Live, Commands: () => mods.Commands, DocModel: () => mods.DocModel,
      history: () => state.history, markDirty: () => Services.markDirty(true), layout: () => Painting.scheduleLayout(),
      toast: Services.toast, savedMark: () => $('status-saved'), sidebar: () => state.citeSidebar,
    });
    const pane = $('cite-sidebar');
    if (!S || !pane) return;
    const C = () => mods.Commands;
    const cite = state.cite;
    state.citeSidebar = S.create({
      root: pane,
      invoke: Services.invoke,
      pickFile: Services.pickFile,
      getFlow: () => state.flow,
      documentPart: () => cite.citationsPart(),
      documentStyle: () => (state.ready ? cite.citationStyle() : null),
      styleChanged: (id) => cite.setCitationStyle(id),
      renderedText: (f) => cite.renderedText(f),
      libraryChanged: () => cite.renderCitations(true, false),
      repoint: (from, to) => {
        if (!state.ready || !state.history) return false;
        const hits = Array.from(state.flow.querySelectorAll('[data-field="cite"]')).filter((f) => C().citationKeys(f).includes(from));
        if (!hits.length) return false;
        state.history.commit('citation');
        for (const f of hits) {
          const keys = C().citationKeys(f).map((k) => (k === from ? to : k)).filter((k, i, all) => all.indexOf(k) === i);
          f.setAttribute('data-cite', keys.join(' '));
          f.removeAttribute('data-cite-unresolved');
        }
        state.history.settle();
        Services.markDirty(true);
        cite.renderCitations(true, false);
        return true;
      },
      captureSelection: () => cite.captureCiteSelection(),
      insert: (work) => cite.insertSidebarCitation(work),
      insertedForm: () => cite.insertedForm(),
      navigate: (f) => {
        if (!fieldInFlow(f)) return;
        f.scrollIntoView({ block: 'center' });
        const r = state.doc.createRange();
        r.selectNode(f);
        const sel = state.doc.getSelection();
        sel.removeAllRanges();
        sel.addRange(r);
        try { state.flow.focus({ preventScroll: true }); } catch (e) { /* a frame being replaced refuses the focus: it stays where it is */ }
        cite.captureCiteSelection();
      },
      replace: (f, text) => citeEdit(f, 'citation text', () => { f.textContent = text; if (mods.Live) mods.Live.shownAs(f, text); f.removeAttribute('data-cite-unresolved'); return true; }),
      citationAtCaret: () => {
        cite.captureCiteSelection();
        const sel = state.doc && state.doc.getSelection();
        if (!sel || !sel.rangeCount) return null;
        const r = sel.getRangeAt(0);
        let n = r.startContainer;
        const el = n.nodeType === 1 ? n : n.parentElement;
        const around = el && el.closest('[data-field="cite"]');
        if (around && state.flow.contains(around)) return around;
        n = n.nodeType === 1 ? n.childNodes[r.startOffset - 1] : (r.startOffset === 0 ? n.previousSibling : null);
        return n && n.nodeType === 1 && n.matches('[data-field="cite"]') && state.flow.contains(n) ? n : null;
      },
      addToCitation: (f, work) => citeEdit(f, 'citation', () => C().addToCitation(f, work)),
      setLocator: (f, key, locator, label) => citeEdit(f, 'citation page', () => C().setCitationLocator(f, key, locator, label), true),
      removeFromCitation: (f, key) => citeEdit(f, 'citation', () => C().removeFromCitation(f, key)),
      markMissing: (fields) => {
        const todo = (fields || []).filter((f) => fieldInFlow(f) && !f.hasAttribute('data-cite-unresolved'));
        if (!todo.length || !state.history) return false;
        state.history.commit('unresolved citations');
        for (const f of todo) f.setAttribute('data-cite-unresolved', '1');
        state.history.settle();
        Services.markDirty(true);
        Painting.scheduleLayout();
        return true;
      },
      visibility: (open) => {
        $('editor').classList.toggle('has-cite-sidebar', open);
        state.paneFit = open;
        const b = $('btn-cite-insert');
        if (b) b.setAttribute('aria-expanded', open ? 'true' : 'false');
        const handle = $('cite-handle');
        const comments = $('comments-pane');
        if (handle) handle.classList.toggle('hidden', !open && !(comments && !comments.classList.contains('hidden')));
        Zoom.applyZoom();
        if (!open && b) {
          const panel = b.closest('.ribbon-panel[data-tab]');
          if (panel) Ribbon.selectTab(panel.dataset.tab);
          // The keys go back to the text, where the citation left the caret: left in the closed
          // pane (or on a ribbon button) what is typed next would go nowhere.
          const a = document.activeElement;
          if (!a || a === document.body || pane.contains(a)) Ribbon.focusText();
        }
      },
    });
    const sidebar = state.citeSidebar;
    // The page's other controls (ribbon, context menu) reach the pane through this record.
    root.TavlenCiteSidebar = Object.freeze({
      open: () => sidebar.open(), close: () => sidebar.close(), documentChanged: () => sidebar.documentChanged(),
      setStyle: (v) => sidebar.setStyle(v), insertBibliography: () => cite.addBibliography(),
    });
  }


  // ---- the equation dialog: LaTeX typed or built from the palette, drawn as it is typed ----------

  // Name, LaTeX, and the part selected for filling in ('' leaves the caret after the piece).
  const EQUATION_PALETTE = [
    ['Fraction', '\\frac{a}{b}', 'a'], ['Power', 'x^{2}', 'x'], ['Subscript', 'x_{i}', 'x'], ['Square root', '\\sqrt{x}', 'x'],
    ['Root', '\\sqrt[n]{x}', 'n'], ['Sum', '\\sum_{i=1}^{n} x_{i}', 'i=1'], ['Integral', '\\int_{a}^{b} f(x) \\, dx', 'a'],
    ['Brackets', '\\left( x \\right)', 'x'], ['Bar', '\\bar{x}', 'x'], ['Times', '\\times', ''], ['Plus or minus', '\\pm', ''],
    ['Less or equal', '\\leq', ''], ['Greater or equal', '\\geq', ''], ['Not equal', '\\neq', ''], ['About', '\\approx', ''],
    ['Infinity', '\\infty', ''], ['alpha', '\\alpha', ''], ['beta', '\\beta', ''], ['pi', '\\pi', ''], ['sigma', '\\sigma', ''],
    ['Delta', '\\Delta', ''], ['theta', '\\theta', ''],
  ];

  function equationRender(tex, display) {
    const E = mods.Equations;
    if (!E || typeof E.render !== 'function') return null;
    try { return E.render(tex, { display }); } catch (e) { return null; } // drawn as nothing; the field keeps the text
  }

  function showEquationPreview() {
    const tex = $('equation-tex').value.trim();
    const preview = $('equation-preview');
    const unknown = $('equation-unknown');
    const r = tex ? equationRender(tex, true) : null;
    preview.innerHTML = r ? r.mathml : '';
    const seen = r ? r.unknown.filter((u, i) => r.unknown.indexOf(u) === i) : [];
    // The commands are the person's own text: set as text, never as markup.
    unknown.textContent = seen.length ? 'Not understood, so shown as typed: ' + seen.join(', ') : '';
    unknown.classList.toggle('hidden', !seen.length);
    $('equation-ok').disabled = !tex;
  }

  function fillEquationChoices() {
    const presets = $('equation-preset');
    const palette = $('equation-palette');
    if (!presets || presets.dataset.filled) return;
    presets.dataset.filled = '1';
    const E = mods.Equations;
    for (const p of (E && E.PRESETS) || []) {
      const o = document.createElement('option');
      o.value = p.tex;
      o.textContent = p.name;
      presets.appendChild(o);
    }
    for (const [name, tex, part] of EQUATION_PALETTE) {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = 'equation-piece';
      b.title = name;
      b.setAttribute('aria-label', name);
      const r = equationRender(tex, false);
      if (r) b.innerHTML = r.mathml; else b.textContent = tex;
      b.addEventListener('mousedown', (e) => e.preventDefault());
      b.addEventListener('click', () => insertEquationPiece(tex, part));
      palette.appendChild(b);
    }
  }

  function insertEquationPiece(tex, part) {
    const field = $('equation-tex');
    const start = field.selectionStart, end = field.selectionEnd;
    const before = field.value.slice(0, start);
    const piece = (/[A-Za-z0-9})\]]$/.test(before) ? ' ' : '') + tex;
    field.value = before + piece + field.value.slice(end);
    let at = -1;
    if (part) {
      at = piece.indexOf('{' + part);
      if (at >= 0) at += 1;
      else if ((at = piece.indexOf('[' + part)) >= 0) at += 1;
      else at = piece.indexOf(part);
    }
    field.focus();
    if (at >= 0) field.setSelectionRange(start + at, start + at + part.length);
    else field.setSelectionRange(start + piece.length, start + piece.length);
    showEquationPreview();
  }

  function chooseEquationPreset() {
    const presets = $('equation-preset');
    if (!presets.value) return;
    $('equation-tex').value = presets.value;
    showEquationPreview();
    $('equation-tex').focus();
  }

  // A new equation, or the equation `box` of the document.
  function openEquationDialog(box) {
    if (!state.flow) return;
    fillEquationChoices();
    const editing = box && state.flow.contains(box) ? box : null;
    state.equationEditing = editing;
    $('equation-heading').textContent = editing ? 'Edit equation' : 'Equation';
    $('equation-ok').textContent = editing ? 'Save' : 'Insert';
    $('equation-tex').value = editing ? editing.getAttribute('data-tex') || '' : '';
    $('equation-preset').value = '';
    showEquationPreview();
    Services.openModal('modal-equation');
    setTimeout(() => $('equation-tex').focus(), 30);
  }

  function applyEquationDialog() {
    const tex = $('equation-tex').value.trim();
    Services.closeModal('modal-equation');
    const box = state.equationEditing;
    state.equationEditing = null;
    if (!tex) return;
    const C = mods.Commands;
    Editing.runEdit('equation', () => {
      if (box && state.flow.contains(box)) C.setEquation(box, tex);
      else C.insertEquation(tex);
    });
  }

  // What the other regions may call.
  const Insert = Object.freeze({
    tableOp, insertContents, openSectionDialog, applySectionDialog, removeSectionBreak, insertNote,
    openNoteEditor, applyNoteEditor, watchNoteCancel, openXrefDialog, insertPicture, insertGalleryFromFiles,
    applyWrap, pictureToolRows, openColumnsDialog, openLinkModal, applyLinkModal, showAnchorPreview, wireCiteSidebar,
    openEquationDialog, applyEquationDialog, showEquationPreview, chooseEquationPreset,
  });

  // ==== set-up: page set-up, headers and footers, language and spelling ==============================

  function fillPageControls() {
    syncPageSize();
    syncMarginControl();
    syncFurnitureControls();
  }

  function applyPageSetup() {
    applyPage({});
    Painting.repaginate();
  }

  // ---- page setup, headers and footers, language, preferences, print --------------------------------

  const ROLE_LABELS = { header: 'Header', footer: 'Footer', headerFirst: 'Header, first page', footerFirst: 'Footer, first page', headerEven: 'Header, even pages', footerEven: 'Footer, even pages' };

  function themeValue(name) {
    const theme = state.parsed && state.parsed.regions && state.parsed.regions.theme ? String(state.parsed.regions.theme.text || '') : '';
    return themeValueOf(theme, name);
  }

  function applyPage(page) {
    const T = mods.TavlenDoc;
    state.manifest.page = Object.assign({}, state.manifest.page || {}, page || {});
    state.geom = mods.Paginate.geometry(state.manifest.page);
    const css = T.documentStylesheet(state.manifest.page, themeValue('body-font'), themeValue('body-size'), themeValue('body-leading'));
    if (state.parsed && state.parsed.regions.theme) state.parsed = T.parse(T.serialise(state.parsed, { themeCss: '\n' + css + '\n' }));
    if (state.doc) {
      const el = Frame.frameStyle(state.doc, 'tavlen-doc-theme', 'theme', css);
      // The document's own stylesheet follows its theme and wins over it (a Word file's styles
      // name their fonts and alignments there): the new theme takes the old one's place inside
      // it and stands before it, so a page change does not restyle the text.
      const own = themeRegion(state.doc);
      if (own) {
        const text = own.el.textContent;
        const next = text.slice(0, own.from) + '\n' + css + '\n' + text.slice(own.to);
        if (next !== text) own.el.textContent = next;
        if (el.nextSibling !== own.el) own.el.parentNode.insertBefore(el, own.el);
      } else if (el.parentNode !== state.doc.head) state.doc.head.appendChild(el);
      Frame.settleHead(state.doc);
    }
    syncPageSize();
    syncMarginControl();
  }

  // The document's own style element that holds its theme region, and where the region's text
  // lies in it, between its markers.
  function themeRegion(doc) {
    const M = mods.TavlenDoc.MARKERS;
    for (const el of Array.from(doc.querySelectorAll('style'))) {
      if (el.hasAttribute('data-tavlen-generated')) continue;
      const text = el.textContent;
      const a = text.indexOf(M.THEME_START);
      const b = a < 0 ? -1 : text.indexOf(M.THEME_END, a + M.THEME_START.length);
      if (b >= 0) return { el, from: a + M.THEME_START.length, to: b };
    }
    return null;
  }

  function setPage(changes) {
    if (!state.ready || !Services.featureAllowed('page-setup')) return;
    if (state.history) state.history.commit('page');
    applyPage(changes);
    if (state.history) state.history.settle();
    Services.markDirty(true);
    Painting.repaginate();
  }

  function syncPageSize() {
    const sel = $('page-size');
    const page = (state.manifest && state.manifest.page) || {};
    let custom = Array.from(sel.options).find((o) => o.value === 'Custom');
    if (page.size === 'Custom') {
      const g = mods.Paginate.paperMm(page);
      if (!custom) { custom = document.createElement('option'); custom.value = 'Custom'; sel.appendChild(custom); }
      custom.textContent = 'Custom, ' + mmText(g.mm[0]) + ' \u00d7 ' + mmText(g.mm[1]) + ' mm';
    } else if (custom) custom.remove();
    sel.value = page.size || 'A4';
    $('page-orientation').value = page.orientation || 'portrait';
  }

  function syncMarginControl() {
    const sel = $('page-margins');
    const page = (state.manifest && state.manifest.page) || {};
    const m = (Array.isArray(page.margins) ? page.margins : [25, 25, 25, 25]).join(',');
    sel.value = Array.from(sel.options).some((o) => o.value === m) ? m : 'custom';
  }

  function fillSetupDialog() {
    const m = (state.manifest && Array.isArray(state.manifest.page.margins) && state.manifest.page.margins) || [25, 25, 25, 25];
    ['top', 'right', 'bottom', 'left'].forEach((s, i) => { $('setup-' + s).value = m[i]; });
  }

  function isGeneratedPart(part) { return !part || mods.TavlenDoc.parseFurniture(part).simple; }

  function partText(part) { return part ? mods.TavlenDoc.furnitureText(part) : ''; }

  function setFurniture(key, on) {
    if (!state.ready) return;
    state.manifest.furniture = Object.assign({}, state.manifest.furniture || {});
    state.manifest.furniture[key] = !!on;
    Services.markDirty(true);
    Painting.furnitureChanged();
    syncFurnitureControls();
  }

  function setFurnitureLine(kind, text) {
    if (!state.ready || !Services.featureAllowed('header-footer')) return;
    const T = mods.TavlenDoc;
    const numbers = kind === 'footer' && !(state.manifest.furniture && state.manifest.furniture.pageNumbers === false);
    const part = state.furniture[kind];
    if (part) {
      if (!isGeneratedPart(part)) return;
      if (!text && !numbers) delete state.furniture[kind];
      else state.furniture[kind] = T.setFurnitureText(part, text);
    } else if (text || numbers) {
      state.furniture[kind] = T.blankFurniture({ title: ROLE_LABELS[kind], text, pageNumbers: numbers });
    }
    Services.markDirty(true);
    Painting.furnitureChanged();
  }

  function setPageNumbers(on) {
    if (!state.ready) return;
    const T = mods.TavlenDoc;
    state.manifest.furniture = Object.assign({}, state.manifest.furniture || {}, { pageNumbers: !!on });
    const part = state.furniture.footer;
    if (!part || isGeneratedPart(part)) {
      const text = partText(part).replace(/\{page\}/g, '').trim();
      if (!on && !text) delete state.furniture.footer;
      else state.furniture.footer = T.blankFurniture({ title: 'Footer', text, pageNumbers: !!on });
    }
    Services.markDirty(true);
    Painting.furnitureChanged();
    syncFurnitureControls();
  }

  function syncFurnitureControls() {
    if (!state.manifest) return;
    for (const kind of ['header', 'footer']) {
      const box = $(kind + '-text');
      if (!box) continue;
      const part = state.furniture[kind];
      const generated = isGeneratedPart(part);
      box.disabled = !generated;
      box.title = generated ? (kind === 'header' ? 'Running header' : 'Running footer') : 'This ' + kind + ' is written as markup; use the button beside it';
      if (document.activeElement !== box) box.value = !part ? '' : generated ? partText(part).replace(/\{page\}/g, '').trim() : partText(part);
    }
    const f = state.manifest.furniture || {};
    $('page-numbers').checked = f.pageNumbers !== false;
    $('different-first').checked = f.differentFirstPage === true;
    $('different-odd-even').checked = f.differentOddEven === true;
    $('print-backgrounds').checked = f.printBackgrounds === true;
  }

  function freshPart(role) {
    const numbers = /^footer/.test(role) && !(state.manifest.furniture && state.manifest.furniture.pageNumbers === false);
    return mods.TavlenDoc.blankFurniture({ title: ROLE_LABELS[role], text: '', pageNumbers: numbers });
  }

  function openFurnitureDialog(kind, index) {
    if (!state.ready) return;
    const info = Painting.pageInfoAt(Math.max(0, index || 0));
    const own = info.section && state.sectionFurniture && state.sectionFurniture[info.section] && Object.keys(state.sectionFurniture[info.section]).length;
    state.furnitureOwner = own ? info.section : null;
    const list = $('furniture-role');
    list.textContent = '';
    const roles = ['header', 'footer'];
    const first = state.furnitureOwner ? ((Painting.sectionSettings(state.furnitureOwner).furniture || {}).differentFirstPage === true) : ((state.manifest.furniture || {}).differentFirstPage === true);
    if (first) roles.push('headerFirst', 'footerFirst');
    if ((state.manifest.furniture || {}).differentOddEven === true) roles.push('headerEven', 'footerEven');
    for (const r of roles) { const o = document.createElement('option'); o.value = r; o.textContent = ROLE_LABELS[r]; list.appendChild(o); }
    list.value = kind;
    loadFurnitureIntoDialog(kind);
    Services.openModal('modal-furniture');
  }

  function fillFurnitureFields(part) {
    const parsed = mods.TavlenDoc.parseFurniture(part);
    $('furniture-body').value = (parsed.body || '').trim();
    $('furniture-css').value = (parsed.css || '').trim();
  }

  function loadFurnitureIntoDialog(role) {
    const own = state.furnitureOwner ? (state.sectionFurniture[state.furnitureOwner] || {}) : state.furniture;
    const part = own[role] || (state.furnitureOwner ? state.furniture[role] : null) || freshPart(role);
    $('furniture-title').textContent = 'Edit ' + ROLE_LABELS[role].toLowerCase() + (state.furnitureOwner ? ', this section' : '');
    fillFurnitureFields(part);
  }

  function resetFurnitureDialog() { fillFurnitureFields(freshPart($('furniture-role').value)); }

  function applyFurnitureDialog() {
    const T = mods.TavlenDoc;
    const role = $('furniture-role').value;
    const body = $('furniture-body').value.trim();
    const css = $('furniture-css').value.trim();
    const target = state.furnitureOwner ? (state.sectionFurniture[state.furnitureOwner] = Object.assign({}, state.sectionFurniture[state.furnitureOwner] || {})) : state.furniture;
    if (!state.furnitureOwner && !body) delete target[role];
    else target[role] = T.buildFurniture({ title: ROLE_LABELS[role], body, css });
    Services.markDirty(true);
    Painting.furnitureChanged();
    syncFurnitureControls();
    Services.closeModal('modal-furniture');
  }

  function languageName() {
    const sel = $('doc-language');
    const o = sel && sel.selectedOptions && sel.selectedOptions[0];
    return (o && o.textContent) || (state.manifest && state.manifest.lang) || 'this language';
  }

  function setLanguage(lang) {
    if (!state.ready) return;
    const T = mods.TavlenDoc;
    state.manifest.lang = lang;
    if (state.doc) state.doc.documentElement.setAttribute('lang', lang);
    if (state.parsed && typeof T.setLanguage === 'function') {
      try { state.parsed = T.parse(T.setLanguage(T.serialise(state.parsed, {}), lang)); } catch (e) { fault('language', e); /* the part keeps its tag */ }
    }
    Services.markDirty(true);
    applySpelling();
  }

  function startSpelling(idoc) {
    const S = mods.Spelling;
    if (state.spellChecker && typeof state.spellChecker.destroy === 'function') state.spellChecker.destroy();
    state.spellChecker = null;
    if (S && typeof S.attach === 'function') {
      try { state.spellChecker = S.attach({ doc: idoc, flow: state.flow, invoke: Services.invoke, language: () => (state.manifest && state.manifest.lang) || 'en', edit: Editing.edit, restAttr: mods.Paginate && mods.Paginate.REST_ATTR }); } catch (e) { fault('spelling', e); /* no checker: the text is shown without spelling marks */ state.spellChecker = null; }
    }
    const box = $('spellcheck');
    state.flow.setAttribute('spellcheck', !state.spellChecker && box && box.checked ? 'true' : 'false');
  }

  // The missing dictionary is told in a notice that stays until it is closed, the language
  // gets a dictionary or its button opens the dictionaries: a passing toast was gone before
  // the first word was typed, and the download was a tab away.
  function hideMissingNotice() { const n = $('spelling-notice'); if (n) n.remove(); }
  function showMissingNotice(text) {
    hideMissingNotice();
    const box = $('toast-container');
    if (!box) return;
    const el = document.createElement('div');
    el.id = 'spelling-notice';
    el.className = 'toast info notice';
    el.setAttribute('role', 'status');
    const words = document.createElement('span');
    words.className = 'notice-text';
    words.textContent = text;
    const get = document.createElement('button');
    get.type = 'button';
    get.className = 'notice-action';
    get.textContent = 'Download the ' + languageName() + ' dictionary\u2026';
    get.addEventListener('click', () => { hideMissingNotice(); openDictionaries(); });
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'notice-close';
    close.title = 'Close';
    close.setAttribute('aria-label', 'Close');
    close.addEventListener('click', hideMissingNotice);
    el.append(words, get, close);
    box.appendChild(el);
  }

  async function applySpelling() {
    if (!state.ready || !state.flow) return;
    const box = $('spellcheck');
    // Nobody reads the marks of a conversion: its window is never shown.
    const on = !!(box && box.checked) && !state.converting;
    const lang = state.manifest.lang || 'en';
    if (state.spellChecker) {
      state.flow.setAttribute('spellcheck', 'false');
      state.flow.setAttribute('data-spelling', on ? 'on' : 'off');
      if (typeof state.spellChecker.setEnabled === 'function') state.spellChecker.setEnabled(on);
      if (typeof state.spellChecker.refresh === 'function') state.spellChecker.refresh();
      state.spellMissing = false;
      box.title = 'Spelling';
      if (!on) { hideMissingNotice(); return; }
      try {
        const r = await Services.invoke('spell_resolve', { lang });
        if (r && r.code) { hideMissingNotice(); box.title = 'Checking spelling in ' + languageName(); return; }
        state.spellMissing = true;
        box.title = 'There is no ' + languageName() + ' dictionary yet. Dictionaries on the Review tab lists the ones to download.';
        if (state.lastMissingTold !== lang) { state.lastMissingTold = lang; showMissingNotice('There is no ' + languageName() + ' dictionary yet. Dictionaries on the Review tab can download it.'); }
      } catch (e) { /* no host: nothing said */ }
      return;
    }
    state.flow.setAttribute('spellcheck', on ? 'true' : 'false');
    try {
      const r = await Services.invoke('set_spell_checking', { lang, enabled: on });
      if (r && r.missing) { box.title = r.missing + '.'; if (on) Services.toast(r.missing + '.', 'info'); return; }
      box.title = on && r && Array.isArray(r.languages) && r.languages.length ? 'Checking spelling in ' + r.languages.join(', ') : 'Spelling';
    } catch (e) { /* no host: nothing said */ }
  }

  // What the other regions may call.
  const SetUp = Object.freeze({
    fillPageControls, applyPageSetup, applyPage, setPage, syncMarginControl, fillSetupDialog, setFurniture,
    setFurnitureLine, setPageNumbers, syncFurnitureControls, openFurnitureDialog, loadFurnitureIntoDialog,
    resetFurnitureDialog, applyFurnitureDialog, languageName, setLanguage, startSpelling, applySpelling,
  });

  // ==== phone host: what the page does inside a phone application's web view =========================
  // Only with window.QueltMobile and its `phone` true; on a desktop none of it acts: no phone
  // command is sent and no phone markup is made.

  function onPhone() { return !!(root.QueltMobile && root.QueltMobile.phone === true); }

  function phoneEvent(name, detail) {
    if (onPhone()) root.dispatchEvent(new CustomEvent(name, { detail: detail || {} }));
  }

  // A phone draws a wrapped picture, text box, shape or chart as a block in the column while
  // editing; its attributes and styles are saved as they were.
  function phonePictureCss() {
    if (!onPhone() || root.QueltMobile.view === true) return '';
    const sel = ['img', '.s-textbox', '.s-shape', '.s-chart'].map((s) => '.flow ' + s + '[data-wrap]').join(', ');
    return sel + ' { float: none !important; position: static !important; clear: both !important; display: block !important;'
      + ' max-width: 100% !important; margin: 0.4em auto !important; }\n'
      + '.flow .s-textbox[data-wrap] { width: auto !important; margin: 0.4em 0 !important; }';
  }

  function phoneMounted(doc, flow) {
    if (!onPhone()) return;
    const PC = mods.QueltPhoneClipboard;
    if (PC && typeof PC.watch === 'function') PC.watch(doc);
    if (root.QueltMobile.view === true) flow.setAttribute('contenteditable', 'false');
  }

  // What the phone would lose on saving this document: it then opens for reading.
  function phoneOpened(items) {
    state.phoneLost = Array.isArray(items) ? items.slice() : [];
    phoneEvent(state.phoneLost.length ? 'quelt-phone-readonly' : 'quelt-phone-editable', { items: state.phoneLost.slice() });
  }

  // After a Word file opened. Citations from a reference manager cannot be written again on a
  // phone; what the opening already took out keeps it read-only too. Answers true when the
  // notes were shown as the phone's loss notice.
  function phoneWordOpened(notes) {
    const L = mods.LossNotice;
    if (L) L.hide();
    if (!onPhone()) return false;
    const items = state.phoneLost.slice();
    if (state.flow && state.flow.querySelector('[data-field="cite"], section[data-cite-bibliography]')) items.push('citations from a reference manager');
    phoneOpened(items);
    if (!notes.length || !L) return false;
    L.show({ summary: 'Some Word features were not kept', title: 'Imported, with changes', sentences: notes.map(sentenceOf) });
    return true;
  }

  // A document open for reading on a phone is never written: it would lose what it holds.
  function phoneRefusesSave() {
    if (!onPhone() || !document.documentElement.classList.contains('phone-readonly')) return false;
    const note = $('phone-readonly');
    Services.toast(note && note.textContent ? note.textContent : 'This document is open for reading here.', 'info');
    return true;
  }

  function setPhoneView(on, relayout) {
    const M = root.QueltMobile;
    if (!M || M.phone !== true) return;
    M.view = !!on;
    const html = document.documentElement;
    html.classList.toggle('phone-view', M.view);
    if (state.flow) {
      state.flow.setAttribute('contenteditable', M.view || html.classList.contains('phone-readonly') ? 'false' : 'true');
      if (M.view) state.flow.blur();
    }
    if (relayout && state.ready && state.doc) {
      Frame.frameStyle(state.doc, 'tavlen-chrome', 'chrome', Frame.chromeCss());
      Painting.repaginate();
    }
    root.dispatchEvent(new CustomEvent('quelt-phone-view', { detail: { view: M.view } }));
  }

  // The phone host's zoom and view hooks.
  function installPhoneHooks() {
    if (!onPhone()) return;
    root.QueltMobile.zoom = {
      get: () => state.effectiveZoom || state.zoom,
      set: (z) => Zoom.setZoom(z),
      paper: () => ({ width: state.geom ? Painting.frameWidth() : 1, height: state.geom ? state.geom.height : 1 }),
    };
    root.__queltSetView = (on) => setPhoneView(on === true, true);
  }

  // What the other regions may call.
  const Phone = Object.freeze({
    onPhone, phoneEvent, phonePictureCss, phoneMounted, phoneOpened, phoneWordOpened, phoneRefusesSave, setPhoneView,
    installPhoneHooks,
  });

  // ==== review: comments, tracked changes, the reviewer's name and the form lock =====================

  const nowIso = () => new Date().toISOString();
  const REVIEW_MODULES = () => mods.Comments && mods.Track;

  // ---- the reviewer's name ----------------------------------------------------------------------

  // The name given on this device; "Unknown" when it was cleared or "Not now" was chosen; else null.
  function deviceReviewer() {
    const v = Services.storage.get(REVIEWER_KEY);
    if (typeof v === 'string' && v.trim()) return v.trim();
    if (v === '' || state.notNow) return 'Unknown';
    return null;
  }

  // The signed-in name: asks the account module once (callers while it runs share the answer).
  function accountAuthor() {
    if (state.commentAuthor) return Promise.resolve(state.commentAuthor);
    if (state.accountCheck) return state.accountCheck;
    const A = mods.Account;
    state.accountCheck = (async () => {
      let name = '';
      try {
        if (A && typeof A.signInState === 'function') {
          const s = await A.signInState();
          if (s && s.signedIn) name = typeof A.displayName === 'function' ? A.displayName(s) : String(s.name || s.username || '').trim();
        }
      } catch (e) { state.accountFailed = true; }
      state.accountAnswered = true;
      state.accountCheck = null;
      if (name) state.commentAuthor = name;
      return name;
    })();
    return state.accountCheck;
  }

  function syncReviewerField() {
    const f = $('reviewer-name');
    if (f) f.value = Services.storage.get(REVIEWER_KEY) || '';
  }

  function keepReviewer(name) {
    Services.storage.set(REVIEWER_KEY, String(name || '').trim());
    syncReviewerField();
  }

  // The bar above the document; answers the name given, or "Unknown".
  function askReviewerName(takeKeyboard) {
    const field = $('reviewer-name-input');
    if (state.askingName) {
      if (takeKeyboard) { state.askingName.keyboard = true; if (field) field.focus(); }
      return state.askingName.promise;
    }
    let resolve = null;
    const promise = new Promise((r) => { resolve = r; });
    state.askingName = { promise, resolve, keyboard: !!takeKeyboard };
    if (field) field.value = '';
    const line = $('reviewer-bar-account');
    if (line) line.textContent = state.accountFailed ? 'The account could not be checked, so this device needs a name of its own.' : 'You are not signed in.';
    $('reviewer-bar').classList.remove('hidden');
    if (takeKeyboard && field) field.focus();
    return promise;
  }

  function answerReviewerName(name) {
    const asking = state.askingName;
    if (!asking) return;
    state.askingName = null;
    $('reviewer-bar').classList.add('hidden');
    if (name) keepReviewer(name); else state.notNow = true;
    if (asking.keyboard && state.flow) { try { state.flow.focus({ preventScroll: true }); } catch (e) { /* a frame being replaced refuses the focus: the page keeps it */ } }
    asking.resolve(name || 'Unknown');
  }

  function reviewerNameGiven() {
    const field = $('reviewer-name-input');
    const name = field ? field.value.trim() : '';
    if (!name) { if (field) field.focus(); return; }
    answerReviewerName(name);
  }

  // `takeKeyboard` answers, when the question comes, whether it may take the keyboard.
  async function whoIsCommenting(takeKeyboard = () => true) {
    const name = await accountAuthor();
    if (name) return name;
    return deviceReviewer() || askReviewerName(takeKeyboard());
  }

  // The author of a change, at once: typing never waits. Until a name is known the change is
  // "Unknown", and once one is given this window's Unknown changes take it.
  function trackAuthor() {
    if (state.commentAuthor) return state.commentAuthor;
    if (state.accountAnswered && !state.accountCheck) { const d = deviceReviewer(); if (d) return d; }
    if (!state.unknownSince) state.unknownSince = new Date(Date.now() - 1000).toISOString();
    if (!state.namingChanges) {
      state.namingChanges = (async () => {
        let name = await accountAuthor();
        if (!name) name = deviceReviewer();
        if (!name) name = await askReviewerName(false);
        if (name && name !== 'Unknown' && state.flow && mods.Track) {
          if (mods.Track.rename(state.flow, state.changes || {}, state.myChanges, state.unknownSince || '', name)) Services.markDirty(true);
        }
        state.unknownSince = null;
        state.namingChanges = null;
      })();
    }
    return 'Unknown';
  }

  // ---- comments ---------------------------------------------------------------------------------

  function commentPaneOpen() { const p = $('comments-pane'); return !!p && !p.classList.contains('hidden'); }

  // Where the frame that shows page `i` is moved to on the stage: nowhere in the scroll view; in
  // the views of one or two pages, the live frame's move for the page shown and the facing copy's
  // for the page beside it; null for a page not on screen.
  function pageShift(i) {
    const V = mods.TavlenView;
    if (!V || !V.active || !V.active()) return { x: 0, y: 0 };
    const moved = (el) => {
      if (!el || el.hidden) return null;
      try { const m = new DOMMatrixReadOnly(el.style.transform || 'none'); return { x: m.e, y: m.f }; } catch (e) { /* a transform the engine cannot read */ return null; }
    };
    const shown = V.shown();
    if (i === shown) return moved($('doc-frame'));
    const first = shown - (shown % 2);
    if (V.mode() === 'two' && i === (shown === first ? first + 1 : first)) return moved(V.facing());
    return null;
  }

  // A mark in the page's right margin beside the first line of each open comment, as Word shows
  // them, so a document that arrives with comments says where they are with the pane closed; a
  // click opens the pane at the comment. They sit over the frame in the editor's own page, never
  // in the document.
  function paintCommentMarks() {
    const stage = $('doc-stage');
    const K = mods.Comments;
    if (!stage) return;
    let layer = $('comment-marks');
    const threads = (state.comments || []).filter((t) => !t.resolved);
    if (!threads.length || !K || !state.flow || !state.doc || !state.geom) { if (layer) layer.textContent = ''; return; }
    if (!layer) {
      layer = document.createElement('div');
      layer.id = 'comment-marks';
      layer.className = 'comment-marks';
      stage.appendChild(layer);
    }
    const open = new Map(threads.map((t) => [t.id, t]));
    const first = new Map();
    for (const el of state.flow.querySelectorAll('[' + K.ATTR + ']')) {
      if (el.closest('[data-tavlen-generated]')) continue;
      for (const id of K.idsOf(el)) if (open.has(id) && !first.has(id)) first.set(id, el);
    }
    const boxes = state.doc.querySelectorAll('#tavlen-pages > .tavlen-page');
    const z = state.effectiveZoom || 1;
    const want = [];
    const lastTop = new Map();
    // In the scroll view only the marks near the view are made (a document of 10^5 comments made
    // a button each at every layout); scrolling out of that reach paints again.
    const V = mods.TavlenView;
    const span = V && V.active && V.active() ? null : viewSpan();
    const reach = span ? { from: span.from - MARK_SCREENS * span.screen, to: span.to + MARK_SCREENS * span.screen } : null;
    const flowTop = reach ? state.flow.getBoundingClientRect().top : 0;
    marksReach = reach;
    for (const [id, el] of first) {
      const r = el.getClientRects()[0];
      if (!r) continue;
      if (reach && (r.bottom - flowTop < reach.from || r.top - flowTop > reach.to)) continue;
      const page = Math.min(boxes.length - 1, pageIndexAt(r.top, GAP));
      const box = boxes[page];
      const shift = box ? pageShift(page) : null;
      if (!shift) continue;
      const b = box.getBoundingClientRect();
      // The mark keeps its size at every zoom: it stands a fixed distance in from the page's edge.
      const left = shift.x + b.right * z - 30;
      // Marks of comments on one line stand one under the other.
      const column = Math.round(left);
      const top = Math.max(shift.y + r.top * z, (lastTop.has(column) ? lastTop.get(column) : -Infinity) + 22);
      lastTop.set(column, top);
      want.push({ id, left, top, thread: open.get(id) });
    }
    const key = JSON.stringify(want.map((m) => [m.id, Math.round(m.left), Math.round(m.top), m.thread.author || '', m.thread.text || '']));
    if (layer.getAttribute('data-key') === key) return;
    layer.setAttribute('data-key', key);
    layer.textContent = '';
    for (const m of want) {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = 'comment-mark';
      b.setAttribute('data-comment-id', m.id);
      b.style.left = m.left + 'px';
      b.style.top = m.top + 'px';
      const said = (m.thread.text || '').trim();
      b.title = (m.thread.author || 'Author') + (said ? ': ' + (said.length > 80 ? said.slice(0, 80) + '\u2026' : said) : '');
      b.setAttribute('aria-label', 'Comment. ' + b.title);
      const I = mods.Icons;
      if (I && I.ICONS && I.ICONS.comments) b.innerHTML = I.ICONS.comments; else b.textContent = '\u2026';
      b.addEventListener('mousedown', (e) => e.preventDefault());
      b.addEventListener('click', () => { setCommentPane(true); showComment(m.id); });
      layer.appendChild(b);
    }
  }

  const MARK_SCREENS = 2;
  let marksReach = null;
  let marksSoon = 0;

  // On scroll: paints the marks again once the view has left the stretch they were made for.
  function commentMarksOnScroll() {
    if (!marksReach || marksSoon) return;
    const span = viewSpan();
    if (!span || (span.from >= marksReach.from && span.to <= marksReach.to)) return;
    marksSoon = requestAnimationFrame(() => { marksSoon = 0; paintCommentMarks(); });
  }

  function setCommentPane(open) {
    const pane = $('comments-pane');
    if (!pane) return;
    pane.classList.toggle('hidden', !open);
    const b = $('btn-comments-pane');
    if (b) b.setAttribute('aria-expanded', open ? 'true' : 'false');
    const cite = $('cite-sidebar');
    const either = !!open || !!(cite && !cite.classList.contains('hidden'));
    state.paneFit = either;
    $('editor').classList.toggle('has-cite-sidebar', either);
    const handle = $('cite-handle');
    if (handle) handle.classList.toggle('hidden', !either);
    Zoom.applyZoom();
    if (open) renderComments();
    // Closed while it held the keys, the pane gives them back to the text where the caret was.
    const a = document.activeElement;
    if (!open && (!a || a === document.body || pane.contains(a))) Ribbon.focusText();
  }

  function commentTime(at) {
    const d = new Date(at);
    if (!at || Number.isNaN(d.getTime())) return String(at || '');
    try { return d.toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' }); } catch (e) { /* no locale dates here: as written */ return String(at); }
  }

  function renderComments(focusId) {
    const list = $('comments-list');
    const K = mods.Comments;
    if (!list || !K) return;
    const all = state.comments || [];
    const showResolved = !!($('comments-show-resolved') && $('comments-show-resolved').checked);
    const shown = K.ordered(state.flow, all).filter((t) => showResolved || !t.resolved);
    const count = $('comments-count');
    if (count) count.textContent = shown.length ? shown.length + (shown.length === 1 ? ' comment' : ' comments') : '';
    const status = $('comments-status');
    if (status) {
      status.textContent = shown.length ? '' : (all.length ? 'Every comment is resolved.' : 'No comments yet. Select text and choose New comment.');
      status.classList.toggle('hidden', shown.length > 0);
    }
    const quotes = K.textsFor(state.flow);
    // Threads are drawn a batch at a time around the one focused or active, and further ones as
    // the list is scrolled to them: 10^5 at once took gigabytes, and stepping to the last
    // comment drew every thread before it.
    const at = (id) => (id ? shown.findIndex((t) => t.id === id) : -1);
    const target = at(focusId) >= 0 ? at(focusId) : at(state.activeComment);
    const was = paneList;
    const top = list.scrollTop;
    let from, to, centre = false;
    if (was && (target < 0 || (target >= was.from && target < was.to))) {
      // A redraw after a post, a resolve or a click keeps the stretch that was drawn, and its place.
      from = Math.min(was.from, Math.max(0, shown.length - PANE_BATCH));
      to = Math.min(shown.length, Math.max(was.to, from + PANE_BATCH));
    } else {
      from = Math.max(0, target - (PANE_BATCH >> 1));
      to = Math.min(shown.length, from + PANE_BATCH);
      centre = target >= 0;
    }
    list.textContent = '';
    paneList = { shown, quotes, from, to: from };
    const focusBox = drawThreads(list, from, to, false, focusId);
    if (centre) {
      const card = list.querySelector('.comment-thread.is-active') || (focusBox && focusBox.closest('.comment-thread'));
      if (card) list.scrollTop += card.getBoundingClientRect().top - list.getBoundingClientRect().top - list.clientHeight / 3;
    } else list.scrollTop = top;
    if (focusBox) focusBox.focus();
    paintCommentMarks();
  }

  const PANE_BATCH = 200;
  let paneList = null;  // the pane's list: the threads it shows, their quotes, and the stretch drawn

  // Draws the threads `from` to `to` of the pane's list, before the drawn ones or after them;
  // gives the reply box of `focusId` if drawn.
  function drawThreads(list, from, to, before, focusId) {
    const { shown, quotes } = paneList;
    const el = (tag, cls, text) => { const e = document.createElement(tag); if (cls) e.className = cls; if (text !== undefined) e.textContent = text; return e; };
    let focusBox = null;
    const cards = document.createDocumentFragment();
    for (let k = from; k < to; k++) {
      const t = shown[k];
      const draft = !(t.text || '').trim() && !(t.replies || []).length;
      const art = el('article', 'comment-thread' + (t.id === state.activeComment ? ' is-active' : '') + (t.resolved ? ' is-resolved' : ''));
      art.setAttribute('data-comment-id', t.id);
      const quote = quotes.get(t.id) || '';
      art.appendChild(el('div', 'comment-quote' + (quote ? '' : ' is-detached'), quote ? (quote.length > 140 ? quote.slice(0, 140) + '\u2026' : quote) : 'The text this was about has been deleted.'));
      for (const entry of draft ? [] : [t].concat(t.replies || [])) {
        const box = el('div', 'comment-entry');
        box.appendChild(el('div', 'comment-meta', (entry.author || 'Author') + ' \u00b7 ' + commentTime(entry.at)));
        box.appendChild(el('div', 'comment-text', entry.text || ''));
        art.appendChild(box);
      }
      const input = el('textarea', 'comment-input');
      input.rows = 2;
      input.placeholder = draft ? 'Write a comment' : 'Reply';
      input.setAttribute('aria-label', input.placeholder);
      art.appendChild(input);
      const row = el('div', 'comment-actions');
      const button = (label, fn, primary) => { const b = el('button', primary ? 'btn-primary' : 'btn-secondary', label); b.type = 'button'; b.addEventListener('click', fn); row.appendChild(b); return b; };
      button(draft ? 'Comment' : 'Reply', () => postComment(t, input), true);
      if (!draft) button(t.resolved ? 'Reopen' : 'Resolve', () => { t.resolved = !t.resolved; Services.markDirty(true); renderComments(); });
      button(draft ? 'Cancel' : 'Delete', () => deleteComment(t.id));
      art.appendChild(row);
      art.addEventListener('click', (e) => { if (e.target.closest('textarea, button')) return; showComment(t.id); });
      cards.appendChild(art);
      if (focusId && t.id === focusId) focusBox = input;
    }
    if (before) list.insertBefore(cards, list.firstChild); else list.appendChild(cards);
    if (before) paneList.from = from; else paneList.to = to;
    return focusBox;
  }

  // The pane's list scrolled near either end of what is drawn draws the next batch there; one
  // drawn above keeps the cards in view where they stood.
  function commentListScrolled() {
    const list = $('comments-list');
    if (!list || !paneList) return;
    const { shown } = paneList;
    if (paneList.to < shown.length && list.scrollTop + list.clientHeight >= list.scrollHeight - 600) {
      drawThreads(list, paneList.to, Math.min(shown.length, paneList.to + PANE_BATCH), false, null);
    }
    if (paneList.from > 0 && list.scrollTop < 600) {
      const height = list.scrollHeight;
      drawThreads(list, Math.max(0, paneList.from - PANE_BATCH), paneList.from, true, null);
      list.scrollTop += list.scrollHeight - height;
    }
  }

  async function postComment(thread, input) {
    const text = input.value;
    if (!text.trim()) { input.focus(); return; }
    const author = await whoIsCommenting();
    if (!(thread.text || '').trim()) { thread.text = text; thread.author = author; thread.at = nowIso(); delete thread.draft; }
    else { if (!Array.isArray(thread.replies)) thread.replies = []; thread.replies.push({ id: mods.Comments.newId(), author, at: nowIso(), text }); }
    Services.markDirty(true);
    renderComments();
  }

  function selectionInFlow() {
    const sel = state.doc && state.doc.getSelection();
    if (!sel || !sel.rangeCount) return null;
    const r = sel.getRangeAt(0);
    return state.flow.contains(r.commonAncestorContainer) ? r : null;
  }

  async function newComment() {
    const K = mods.Comments;
    if (!state.ready || !K) return;
    if (formLocked()) { Services.toast('This form is locked. Only its fields can be filled in.'); return; }
    const r = selectionInFlow();
    if (!r) { Services.toast('Select the text to comment on first.'); return; }
    const id = K.newId();
    let wrapped = 0;
    runEdit('comment', () => { wrapped = K.wrap(state.doc, state.flow, r.cloneRange(), id); });
    if (!wrapped) { Services.toast('Select some text to comment on.'); return; }
    const thread = { id, author: '', at: nowIso(), text: '', replies: [], resolved: false, draft: true };
    if (!Array.isArray(state.comments)) state.comments = [];
    state.comments.push(thread);
    state.activeComment = id;
    K.focus(state.flow, id);
    setCommentPane(true);
    renderComments(id);
    const box = () => {
      const list = $('comments-list');
      const card = list && Array.from(list.querySelectorAll('.comment-thread')).find((a) => a.getAttribute('data-comment-id') === id);
      return card && card.querySelector('textarea');
    };
    // The question takes the keyboard from the new comment's box only while nothing is typed
    // in it and the person has not gone elsewhere; else it waits in its bar, and posting the
    // comment asks again with the keyboard. A question that took it gives it back to the box.
    let took = false;
    thread.author = await whoIsCommenting(() => {
      const b = box();
      took = !!b && !b.value && document.activeElement === b;
      return took;
    });
    const after = box();
    if (took && after) after.focus();
  }

  function deleteComment(id) {
    const K = mods.Comments;
    if (!state.ready || !K) return;
    let target = typeof id === 'string' ? id : state.activeComment;
    if (!target) { const r = selectionInFlow(); target = r ? K.idsAt(r.startContainer)[0] : null; }
    if (!target) { Services.toast('Put the caret in commented text, or pick a comment in the pane.'); return; }
    runEdit('delete comment', () => K.unwrap(state.flow, target));
    if (formLocked()) return;
    state.comments = (state.comments || []).filter((t) => t.id !== target);
    if (state.activeComment === target) state.activeComment = null;
    renderComments();
  }

  function showComment(id) {
    const K = mods.Comments;
    if (!K || !state.flow) return;
    state.activeComment = id;
    const first = K.select(state.doc, state.flow, id);
    if (first) Painting.scrollToElement(first, 'middle');
    K.focus(state.flow, id);
    if (commentPaneOpen()) renderComments();
  }

  function stepComment(dir) {
    const K = mods.Comments;
    if (!state.ready || !K) return;
    const showResolved = !!($('comments-show-resolved') && $('comments-show-resolved').checked);
    // The threads with text in the flow, from one reading of it: asked thread by thread, 10^5
    // comments read the flow 10^5 times.
    const anchored = K.textsFor(state.flow);
    const list = K.ordered(state.flow, state.comments || []).filter((t) => (showResolved || !t.resolved) && anchored.has(t.id));
    if (!list.length) { Services.toast('There are no comments to go to.'); return; }
    const at = list.findIndex((t) => t.id === state.activeComment);
    const next = at < 0 ? (dir > 0 ? 0 : list.length - 1) : (at + dir + list.length) % list.length;
    showComment(list[next].id);
  }

  // A click on commented text makes its innermost comment the active one.
  function clickComment(node) {
    const K = mods.Comments;
    const id = K ? K.idsAt(node)[0] : null;
    if (!id) return;
    state.activeComment = id;
    K.focus(state.flow, id);
    if (commentPaneOpen()) renderComments();
  }

  function savedComments() { return mods.Comments ? mods.Comments.saved(state.comments) : (state.comments || []); }
  function liveChanges() { return mods.Track && state.flow ? mods.Track.live(state.flow, state.changes || {}) : (state.changes || {}); }

  // ---- tracked changes --------------------------------------------------------------------------

  function tracking() { return !!(state.manifest && state.manifest.trackChanges); }

  function showTracking() {
    const b = $('btn-track');
    if (b) { b.setAttribute('aria-pressed', tracking() ? 'true' : 'false'); b.classList.toggle('active', tracking()); }
    state.tracking = tracking();
  }

  function setTracking(on) {
    if (!state.ready || !state.manifest) return;
    state.manifest.trackChanges = !!on;
    showTracking();
    Services.markDirty(true);
    Services.toast(on ? 'Tracking changes. Typing and deletions are marked for review; formatting and paragraph breaks are not tracked yet.' : 'Changes are no longer tracked.');
    if (on) nameBeforeTracking();
  }

  // Tracking turned on with no name known asks for it there and then (the account's, else the
  // one given on this device, else the bar), so the first change is recorded under it rather
  // than as "Unknown". The bar takes the keyboard only while the person has not gone on to
  // type or click elsewhere in the meantime: keys meant for the text never land in it.
  function nameBeforeTracking() {
    if (state.commentAuthor || deviceReviewer()) return;
    const since = performance.now();
    const focus = document.activeElement;
    let clicked = false;
    if (state.doc) state.doc.addEventListener('pointerdown', () => { clicked = true; }, { capture: true, once: true });
    const untouched = () => !clicked && (state.lastKeyAt || 0) < since && document.activeElement === focus;
    whoIsCommenting(untouched).catch(() => { /* the changes stay "Unknown" and the first one asks again */ });
  }

  function tellUntracked(what) {
    const now = Date.now();
    if (state.untrackedToldAt && now - state.untrackedToldAt < 8000) return;
    state.untrackedToldAt = now;
    Services.toast(what + ' is not tracked yet, so it is not marked for review.');
  }

  // Runs a marking, noting the records it made as this window's own.
  function marking(fn) {
    const before = new Set(Object.keys(state.changes || (state.changes = {})));
    const out = fn();
    for (const id of Object.keys(state.changes)) if (!before.has(id)) state.myChanges.add(id);
    return out;
  }

  function caretPoint() {
    const sel = state.doc && state.doc.getSelection();
    if (!sel || !sel.rangeCount || !mods.Track) return null;
    return mods.Track.pointOf(state.doc, state.flow, sel.focusNode, sel.focusOffset);
  }

  function setCaretAt(node, offset) {
    const sel = state.doc.getSelection();
    const r = state.doc.createRange();
    r.setStart(node, offset);
    r.collapse(true);
    sel.removeAllRanges();
    sel.addRange(r);
  }

  function placeCaretAfter(el) {
    const r = state.doc.createRange();
    r.setStartAfter(el);
    r.collapse(true);
    const sel = state.doc.getSelection();
    sel.removeAllRanges();
    sel.addRange(r);
  }

  function trackReplaceSelection() {
    const T = mods.Track;
    const sel = state.doc.getSelection();
    if (!T || !sel.rangeCount || sel.isCollapsed) return false;
    const r = sel.getRangeAt(0);
    const start = T.pointOf(state.doc, state.flow, r.startContainer, r.startOffset);
    const res = marking(() => T.markDeleted(state.doc, r, trackAuthor(), state.changes, nowIso()));
    if (res.last && res.last.isConnected) placeCaretAfter(res.last);
    else if (start && start.block.isConnected) { const at = T.nodeAt(state.doc, start.block, start.offset); if (at) setCaretAt(at.node, at.offset); }
    return true;
  }

  // Backspace or Delete while tracking: answers true when it handled the key.
  function trackDelete(e) {
    const T = mods.Track;
    const D = state.doc;
    const sel = D.getSelection();
    if (!T || !sel.rangeCount) return false;
    const back = e.key === 'Backspace';
    if (sel.isCollapsed) {
      try { sel.modify('extend', back ? 'backward' : 'forward', e.ctrlKey || e.altKey ? 'word' : 'character'); } catch (err) { /* an engine without selection moves: the key does its own */ return false; }
    }
    if (sel.isCollapsed) { e.preventDefault(); return true; }
    const r = sel.getRangeAt(0);
    const a = T.pointOf(D, state.flow, r.startContainer, r.startOffset);
    const b = T.pointOf(D, state.flow, r.endContainer, r.endOffset);
    if (!a || !b) return false;
    e.preventDefault();
    if (a.block !== b.block) {
      if (back) sel.collapseToEnd(); else sel.collapseToStart();
      tellUntracked('Joining paragraphs');
      return true;
    }
    runEdit('delete', () => {
      const res = marking(() => T.markDeleted(D, r, trackAuthor(), state.changes, nowIso()));
      if (back && res.first && res.first.isConnected) { const c = D.createRange(); c.setStartBefore(res.first); c.collapse(true); sel.removeAllRanges(); sel.addRange(c); }
      else if (!back && res.last && res.last.isConnected) placeCaretAfter(res.last);
      else if (a.block.isConnected) { const at = T.nodeAt(D, a.block, a.offset); if (at) setCaretAt(at.node, at.offset); }
    });
    return true;
  }

  // Marks what was typed since `point` as inserted, when the caret moved on in the same block.
  function trackInsertedSince(point) {
    const T = mods.Track;
    const now = caretPoint();
    if (!T || !point || !now || now.block !== point.block || !point.block.isConnected || now.offset <= point.offset) return false;
    const from = T.nodeAt(state.doc, point.block, point.offset);
    const to = T.nodeAt(state.doc, point.block, now.offset);
    if (!from || !to) return false;
    const r = state.doc.createRange();
    r.setStart(from.node, from.offset);
    r.setEnd(to.node, to.offset);
    const marks = marking(() => T.markInserted(state.doc, r, trackAuthor(), state.changes, nowIso()));
    // The caret goes inside the mark, so that the next key lands in it and changes no node.
    const mark = marks[marks.length - 1];
    if (mark && mark.isConnected) {
      const texts = [];
      const w = state.doc.createTreeWalker(mark, 4);
      for (let n = w.nextNode(); n; n = w.nextNode()) texts.push(n);
      const start = texts.length ? T.pointOf(state.doc, state.flow, texts[0], 0) : null;
      if (start && start.block === point.block) {
        let run = start.offset;
        for (const t of texts) {
          if (now.offset >= run && now.offset <= run + t.data.length) {
            // Setting the selection lays the document out at once: only when it must move.
            const sel = state.doc.getSelection();
            if (sel.focusNode !== t || sel.focusOffset !== now.offset - run || !sel.isCollapsed) setCaretAt(t, now.offset - run);
            return true;
          }
          run += t.data.length;
        }
      }
    }
    const at = T.nodeAt(state.doc, point.block, now.offset);
    if (at) setCaretAt(at.node, at.offset);
    return true;
  }

  // The capture: called for the flow's beforeinput while tracking.
  function trackBeforeInput(e) {
    if (!tracking() || !state.ready || state.composing || e.isComposing) return;
    const t = e.inputType || '';
    const sel = state.doc.getSelection();
    if (!sel.rangeCount) return;
    if (t === 'insertParagraph') { tellUntracked('A paragraph break'); return; }
    if (t.startsWith('delete')) {
      if (sel.isCollapsed) return;
      e.preventDefault();
      runEdit('delete', trackReplaceSelection);
      return;
    }
    if ((t === 'insertText' || t === 'insertReplacementText') && e.data) {
      if (sel.isCollapsed) { state.typingPoint = caretPoint(); return; }
      e.preventDefault();
      const text = e.data;
      runEdit('typing', () => {
        trackReplaceSelection();
        const p = caretPoint();
        const s = state.doc.getSelection();
        if (!s.rangeCount || !p) return;
        const node = state.doc.createTextNode(text);
        s.getRangeAt(0).insertNode(node);
        setCaretAt(node, node.data.length);
        trackInsertedSince(p);
      });
    }
  }

  function trackAfterInput(e) {
    const p = state.typingPoint;
    state.typingPoint = null;
    if (!tracking() || state.composing || !p) return;
    if (!e || e.inputType === 'insertText' || e.inputType === 'insertReplacementText') trackInsertedSince(p);
  }

  function trackCompositionStart() {
    if (!tracking() || !state.ready) return;
    const sel = state.doc.getSelection();
    if (sel.rangeCount && !sel.isCollapsed) runEdit('delete', trackReplaceSelection);
    state.composing = true;
    state.typingPoint = caretPoint();
  }

  function trackCompositionEnd() {
    if (!state.composing) return;
    state.composing = false;
    const p = state.typingPoint;
    state.typingPoint = null;
    setTimeout(() => { if (tracking()) trackInsertedSince(p); }, 0);
  }

  // A paste or drop while tracking: a selection it replaces is marked deleted and its text inserted.
  function trackPasted(fragment) {
    const T = mods.Track;
    if (!T || !tracking()) return;
    const sel = state.doc.getSelection();
    if (sel.rangeCount && !sel.isCollapsed) trackReplaceSelection();
    const r = state.doc.createRange();
    r.selectNodeContents(fragment);
    marking(() => T.markInserted(state.doc, r, trackAuthor(), state.changes, nowIso()));
  }

  function showChange(id) {
    const T = mods.Track;
    const els = T ? T.elementsFor(state.flow, id) : [];
    state.activeChange = id;
    if (!els.length) return;
    const r = state.doc.createRange();
    r.setStartBefore(els[0]);
    r.setEndAfter(els[els.length - 1]);
    const sel = state.doc.getSelection();
    sel.removeAllRanges();
    sel.addRange(r);
    // The text takes the focus, so the change shows selected at once; the view's own scroller
    // brings it to the middle (scrolling from inside the frame moved the window around it).
    Ribbon.focusText();
    Painting.scrollToElement(els[0], 'middle');
  }

  function stepChange(dir) {
    const T = mods.Track;
    if (!state.ready || !T) return;
    const ids = T.ids(state.flow);
    if (!ids.length) { Services.toast('There are no tracked changes.'); return; }
    const at = ids.indexOf(state.activeChange);
    showChange(ids[at < 0 ? (dir > 0 ? 0 : ids.length - 1) : (at + dir + ids.length) % ids.length]);
  }

  function decideChange(accept, all) {
    const T = mods.Track;
    if (!state.ready || !T) return;
    const ids = T.ids(state.flow);
    let targets = ids;
    if (!all) {
      const r = selectionInFlow();
      const here = r ? T.idAt(r.startContainer) : null;
      const one = here || (ids.includes(state.activeChange) ? state.activeChange : null);
      targets = one ? [one] : [];
    }
    const kept = all && state.flow ? state.flow.querySelectorAll('td[data-tavlen-rev], th[data-tavlen-rev]').length : 0;
    if (!targets.length && !kept) { Services.toast(all ? 'There are no tracked changes.' : 'Put the caret in a change, or use Next to find one.'); return; }
    const next = all ? null : ids[ids.indexOf(targets[0]) + 1] || null;
    let keptCount = 0;
    const done = runEdit(accept ? 'accept change' : 'reject change', () => {
      for (const id of targets) (accept ? T.accept : T.reject)(state.flow, id);
      if (all && T.decideKept) keptCount = T.decideKept(state.flow, accept ? 'ins' : 'del');
      return true;
    });
    if (!done) return;
    if (!all) { if (next) showChange(next); else state.activeChange = null; }
    else { const n = targets.length + keptCount; Services.toast((accept ? 'Accepted ' : 'Rejected ') + n + (n === 1 ? ' change.' : ' changes.')); }
  }

  // ---- the form lock ----------------------------------------------------------------------------

  let passwordAsk = null;

  function applyFormLock() {
    const P = mods.DocProtect;
    const rec = state.manifest && state.manifest.protection;
    const on = !!(P && P.locks(rec, state.unlocked));
    state.formLocked = on;
    const bar = $('form-lock');
    if (bar) bar.classList.toggle('hidden', !on);
    $('editor').classList.toggle('form-locked', on);
    for (const panel of document.querySelectorAll('.ribbon-panel')) {
      if (panel.getAttribute('data-tab') === 'view') continue;
      if (on) panel.setAttribute('inert', ''); else panel.removeAttribute('inert');
    }
    const un = $('btn-unprotect-form');
    if (un) un.disabled = !rec;
  }

  function closePassword(result) {
    const ask = passwordAsk;
    passwordAsk = null;
    for (const id of ['password-input', 'password-again']) { const f = $(id); if (f) f.value = ''; }
    const err = $('password-error');
    if (err) { err.textContent = ''; err.classList.add('hidden'); }
    Services.closeModal('modal-password');
    if (ask) ask.resolve(result);
  }

  function openPassword(mode, title, text, rec) {
    return new Promise((resolve) => {
      if (passwordAsk) passwordAsk.resolve(false);
      passwordAsk = { mode, resolve, rec, busy: false };
      $('password-title').textContent = title;
      $('password-message').textContent = text;
      $('password-again-row').classList.toggle('hidden', mode !== 'set');
      for (const id of ['password-input', 'password-again']) $(id).value = '';
      const err = $('password-error');
      err.textContent = '';
      err.classList.add('hidden');
      Services.openModal('modal-password');
      $('password-input').focus();
    });
  }

  async function passwordOk() {
    const ask = passwordAsk;
    const P = mods.DocProtect;
    if (!ask || ask.busy || !P) return;
    const input = $('password-input');
    const err = $('password-error');
    const say = (t) => { err.textContent = t; err.classList.remove('hidden'); };
    if (ask.mode === 'set') {
      if (input.value !== $('password-again').value) { say('The two passwords are different.'); input.select(); return; }
      closePassword({ password: input.value });
      return;
    }
    ask.busy = true;
    say('Checking\u2026');
    let verdict = 'unsupported';
    try { verdict = await P.check(ask.rec, input.value); } catch (e) { /* no hashing of this lock's kind here */ verdict = 'unsupported'; }
    ask.busy = false;
    if (passwordAsk !== ask) return;
    if (verdict === 'ok' || verdict === 'none') { closePassword(true); return; }
    say(verdict === 'wrong' ? 'That password is not right.' : 'This password cannot be checked here.');
    input.select();
  }

  // Whether the lock may change: at once without a password, else after the right one.
  async function askLockPassword(action) {
    const P = mods.DocProtect;
    const rec = state.manifest && state.manifest.protection;
    if (!rec || state.unlocked || !P || !P.hasPassword(rec)) return true;
    if (!P.canCheck(rec)) { Services.toast("This file's password was made in a way Tavlen cannot check. Open it in Word to remove the protection.", 'error'); return false; }
    return (await openPassword('check', 'Password', 'This form is protected with a password. Enter it to ' + action + '.', rec)) === true;
  }

  async function unlockForm() {
    if (!state.ready || !(await askLockPassword('unlock the form'))) return;
    state.unlocked = true;
    applyFormLock();
    Services.toast('Unlocked for this session. The file keeps its protection when it is saved.');
  }

  async function removeProtection() {
    if (!state.ready || !state.manifest || !state.manifest.protection) return;
    if (!(await askLockPassword('remove the protection'))) return;
    delete state.manifest.protection;
    state.unlocked = true;
    Services.markDirty(true);
    applyFormLock();
    Services.toast('Protection removed. Save the file to keep it off.');
  }

  async function protectForm() {
    const P = mods.DocProtect;
    if (!state.ready || !state.manifest || !P) return;
    if (formLocked()) { Services.toast('This form is locked. Only its fields can be filled in.'); return; }
    if (!(await askLockPassword('change the protection'))) return;
    const got = await openPassword('set', 'Protect form', 'Only the form fields can be filled in once it is protected. A password is optional; Word asks for the same one. It cannot be recovered if it is lost.', null);
    if (!got) return;
    const withPassword = !!got.password;
    Services.toast(withPassword ? 'Protecting the form\u2026' : 'Protecting the form');
    let kept;
    try { kept = await P.make(got.password); } catch (e) { Services.toast('The password could not be made: ' + message(e), 'error'); return; }
    const rec = { edit: 'forms', enforced: true };
    if (kept.length) rec.kept = kept;
    state.manifest.protection = rec;
    state.unlocked = false;
    Services.markDirty(true);
    applyFormLock();
    Services.toast(withPassword ? 'The form is protected with a password.' : 'The form is protected, with no password.');
  }

  // A document was put on screen: nothing is active, tracking and the lock follow it.
  function reviewLoaded() {
    state.activeComment = null;
    state.activeChange = null;
    state.typingPoint = null;
    state.composing = false;
    state.myChanges = new Set();
    paneList = null;
    if (!Array.isArray(state.comments)) state.comments = [];
    if (!state.changes || typeof state.changes !== 'object') state.changes = {};
    showTracking();
    applyFormLock();
    if (commentPaneOpen()) renderComments();
    accountAuthor();
  }

  function wireReview() {
    const click = (id, fn) => { const el = $(id); if (el) el.addEventListener('click', fn); };
    click('btn-comment-new', () => newComment());
    click('btn-comment-prev', () => stepComment(-1));
    click('btn-comment-next', () => stepComment(1));
    click('btn-comments-pane', () => setCommentPane(!commentPaneOpen()));
    click('btn-comment-delete', () => deleteComment());
    click('comments-close', () => setCommentPane(false));
    const shown = $('comments-show-resolved');
    if (shown) shown.addEventListener('change', () => renderComments());
    const cl = $('comments-list');
    if (cl) cl.addEventListener('scroll', commentListScrolled, { passive: true });
    click('btn-track', () => setTracking(!tracking()));
    click('btn-change-accept', () => decideChange(true, false));
    click('btn-change-reject', () => decideChange(false, false));
    click('btn-change-prev', () => stepChange(-1));
    click('btn-change-next', () => stepChange(1));
    click('btn-change-accept-all', () => decideChange(true, true));
    click('btn-change-reject-all', () => decideChange(false, true));
    click('reviewer-name-ok', reviewerNameGiven);
    click('reviewer-name-later', () => answerReviewerName(null));
    const field = $('reviewer-name-input');
    if (field) field.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') { e.preventDefault(); reviewerNameGiven(); } else if (e.key === 'Escape') { e.preventDefault(); e.stopPropagation(); answerReviewerName(null); }
    });
    click('form-unlock', unlockForm);
    click('form-remove-lock', removeProtection);
    click('btn-unprotect-form', removeProtection);
    click('btn-protect-form', protectForm);
    click('password-ok', passwordOk);
    const pw = $('modal-password');
    if (pw) {
      pw.addEventListener('keydown', (e) => { if (e.key === 'Enter' && e.target.tagName === 'INPUT') { e.preventDefault(); passwordOk(); } });
      // Closed by Cancel, its close button or Escape: the question is refused and the fields cleared.
      new MutationObserver(() => { if (pw.classList.contains('hidden') && passwordAsk) closePassword(false); }).observe(pw, { attributes: true, attributeFilter: ['class'] });
    }
  }

  // What the other regions may call.
  const Review = Object.freeze({
    newComment, deleteComment, stepComment, setCommentPane, renderComments, showComment, clickComment, savedComments, liveChanges,
    commentMarksOnScroll, setTracking, tracking, stepChange, decideChange, showChange, trackDelete, trackReplaceSelection, trackInsertedSince, caretPoint,
    tellUntracked, trackAuthor, trackBeforeInput, trackAfterInput, trackCompositionStart, trackCompositionEnd, trackPasted,
    whoIsCommenting, accountAuthor, keepReviewer, syncReviewerField, askReviewerName,
    unlockForm, removeProtection, protectForm, applyFormLock, reviewLoaded, wireReview, ready: REVIEW_MODULES,
  });

  // ==== tooltips: placed below the control they describe ==============================================

  // The engine draws a title's tooltip just under the pointer, which on a ribbon button is its
  // drawing: the tooltip covered the button's own words. While the pointer is over a titled
  // control of this page its title is held back from the engine, and the page draws the tooltip
  // below the whole control instead (above it near the window's foot). To every script the control
  // keeps its title as before. The document frame keeps the engine's tooltips.
  const TIP_DELAY = 500;
  const tip = { el: null, title: '', timer: 0 };
  const HELD = ['title', 'getAttribute', 'hasAttribute', 'setAttribute', 'removeAttribute'];

  function tipBox() {
    let box = $('tavlen-tip');
    if (!box) {
      box = document.createElement('div');
      box.id = 'tavlen-tip';
      box.className = 'tavlen-tip';
      box.setAttribute('role', 'tooltip');
      box.hidden = true;
      document.body.appendChild(box);
    }
    return box;
  }

  function hideTip() {
    if (tip.timer) { clearTimeout(tip.timer); tip.timer = 0; }
    const box = $('tavlen-tip');
    if (box && !box.hidden) box.hidden = true;
  }

  function showTip() {
    tip.timer = 0;
    const el = tip.el;
    if (!el || !tip.title || !el.isConnected) return;
    const box = tipBox();
    box.textContent = tip.title;
    box.hidden = false;
    const r = el.getBoundingClientRect();
    const w = box.offsetWidth, h = box.offsetHeight;
    const left = Math.max(4, Math.min(r.left + r.width / 2 - w / 2, root.innerWidth - w - 4));
    const below = r.bottom + 6;
    box.style.left = Math.round(left) + 'px';
    box.style.top = Math.round(below + h <= root.innerHeight - 4 ? below : Math.max(4, r.top - h - 6)) + 'px';
  }

  // The title and its attribute, read and written by scripts while the engine does not see it.
  function holdTitle(el) {
    const E = Element.prototype;
    tip.el = el;
    tip.title = E.getAttribute.call(el, 'title') || '';
    E.removeAttribute.call(el, 'title');
    const own = (name, value) => Object.defineProperty(el, name, Object.assign({ configurable: true }, value));
    own('title', { get: () => tip.title, set: (v) => { tip.title = String(v); if (tip.timer === 0 && !tipBox().hidden) showTip(); } });
    own('getAttribute', { value: (n) => (String(n).toLowerCase() === 'title' ? (tip.title === null ? null : tip.title) : E.getAttribute.call(el, n)) });
    own('hasAttribute', { value: (n) => (String(n).toLowerCase() === 'title' ? tip.title !== null : E.hasAttribute.call(el, n)) });
    own('setAttribute', { value: (n, v) => { if (String(n).toLowerCase() === 'title') el.title = v; else E.setAttribute.call(el, n, v); } });
    own('removeAttribute', { value: (n) => { if (String(n).toLowerCase() === 'title') { tip.title = null; hideTip(); } else E.removeAttribute.call(el, n); } });
  }

  function letGo() {
    hideTip();
    const el = tip.el;
    if (!el) return;
    tip.el = null;
    for (const name of HELD) delete el[name];
    if (tip.title !== null && tip.title !== '') el.setAttribute('title', tip.title);
    tip.title = '';
  }

  function wireTooltips() {
    document.addEventListener('mouseover', (e) => {
      const t = e.target;
      if (!t || !t.closest) return;
      const inner = t.closest('[title]');
      if (tip.el && tip.el.contains(t) && (!inner || !tip.el.contains(inner))) return;
      letGo();
      // A frame's title names the frame; what is inside it has tooltips of its own.
      if (!inner || !inner.getAttribute('title') || inner.tagName === 'IFRAME') return;
      holdTitle(inner);
      tip.timer = setTimeout(showTip, TIP_DELAY);
    });
    document.addEventListener('mouseout', (e) => { if (tip.el && !(e.relatedTarget && tip.el.contains(e.relatedTarget))) letGo(); });
    for (const type of ['mousedown', 'keydown', 'wheel']) document.addEventListener(type, hideTip, true);
    root.addEventListener('blur', letGo);
  }

  // ==== start: wiring the page together, and the entry points it publishes ===========================

  // The paged view, told what it needs of the pages through hooks.
  function initView() {
    const V = mods.TavlenView;
    if (!V) return;
    const flowTop = () => state.flow.getBoundingClientRect().top;
    V.init({
      zoom: () => state.effectiveZoom || 1,
      pages: () => Math.max(1, state.pages || 1),
      pageTop: (i) => Painting.pageTop(i, GAP),
      pageHeight: (i) => Painting.pageGeom(i).height,
      pageAt: (y) => Math.min(state.pages - 1, Painting.pageIndexAt(y, GAP)),
      caretPage: () => Painting.currentPage() - 1,
      flowTopOf: (el) => el.getBoundingClientRect().top - flowTop(),
      width: () => Painting.frameWidth(),
      flow: () => state.flow,
      copy: (frame) => {
        if (mods.Paginate) layingOut(() => mods.Paginate.wakeAll(state.flow));
        const html = state.doc.documentElement.outerHTML;
        Frame.setDocument(frame, (state.doc.compatMode === 'CSS1Compat' ? '<!DOCTYPE html>' : '') + html);
      },
      relayout: (entered) => { if (entered === 'two') Zoom.fitSpread(); else Zoom.leaveSpread(); },
      afterLayout: () => { Zoom.centreSideways(); paintCommentMarks(); Painting.pageStatusSoon(); },
      revealCaret: () => {
        const stage = $('doc-stage');
        $('doc-scroll').scrollTop = stage.offsetTop + Painting.pageTop(Painting.currentPage() - 1, GAP) * (state.effectiveZoom || 1);
      },
    });
    state.viewReady = true;
    if (state.doc) V.mount(state.doc);
  }

  // The outline's and the side pane's widths; the side pane's limits follow the window's width.
  function wirePanes() {
    const P = mods.Panes;
    if (!P) return;
    const onWidth = () => Zoom.applyZoom();
    if ($('outline-handle')) P.resizable({ handle: $('outline-handle'), variable: '--pane-outline', key: 'tavlen.outline', min: 150, max: 520, initial: 441, onChange: onWidth });
    const cite = $('cite-handle');
    if (!cite) return;
    let pane = null;
    let at = -1;
    const build = () => {
      const w = root.innerWidth;
      if (w === at) return;
      at = w;
      if (pane) pane.destroy();
      const b = sidePaneBounds(w);
      pane = P.resizable({ handle: cite, variable: '--pane-cite', key: 'tavlen.cite', edge: 'end', min: 300, max: b.max, initial: b.initial, onChange: onWidth });
    };
    build();
    root.addEventListener('resize', build);
  }

  // Before a conversion writes. A print is laid out in the document's faces, and a Word file
  // measures its text boxes in them: those still coming in are waited for. A package
  // or Word file stores no pages: the parts derived from the rest that need no page number
  // (captions, notes, contents entries, cross-references) are brought up to date, as a layout's
  // first step would; page numbers are the layout's of whoever opens or prints the file. The
  // font record names the program's own faces once read.
  async function beforeOutput(to) {
    if (state.bundledPromise) await state.bundledPromise;
    if (to !== 'qtvn' && state.facesLoading) await Promise.race([state.facesLoading, new Promise((r) => setTimeout(r, FACES_WAIT_MS))]);
    if (to === 'pdf') return;
    const L = mods.Live;
    if (L && state.flow) { try { L.structure(state.flow, state.doc); } catch (e) { fault('live', e); /* the parts stay as they were written */ } }
  }

  // Whether this window runs a conversion is asked as soon as this module runs, so the answer is
  // in by the time the page is wired.
  const conversionAsked = Promise.resolve().then(() => Services.invoke('convert_job', {})).catch(() => null /* no host answer: not a conversion run */);

  async function boot() {
    // The page is drawn from the first frame after this turn, wired, iconed and themed.
    document.documentElement.classList.add('page-wired');
    const F = mods.QueltFormats;
    if (F) {
      state.fmt = F.track('tavlen', 'qtvn', { onChange: Services.applyFormat });
      F.bindLabel($('status-format'), 'tavlen', state.fmt);
      F.watch(document, 'tavlen', Services.formatId, { onBlocked: (reason) => Services.toast(reason, 'error') });
    }
    if (Services.storage.get(THEME_KEY) === 'dark') {
      document.documentElement.setAttribute('data-theme', 'dark');
      Services.setButtonLabel('btn-theme', 'Light mode');
    }
    if (Services.storage.get(RIBBON_KEY) === 'bottom') Ribbon.setRibbonPosition('bottom');
    Ribbon.applyIcons();
    Ribbon.wireRibbon();
    FilePage.wireFilePage();
    FilePage.wireAccount();
    Review.wireReview();
    Insert.watchNoteCancel();
    wirePanes();
    wireTooltips();
    const scroller = $('doc-scroll');
    if (scroller) scroller.addEventListener('scroll', () => { Zoom.fitExtentNearEnd(); wakeNearView(); Painting.pageStatusSoon(); Review.commentMarksOnScroll(); }, { passive: true });
    Insert.wireCiteSidebar();
    if (mods.MarginSelect) mods.MarginSelect.init({ flow: () => state.flow, pageGeom: Painting.pageGeom });
    initView();
    const RV = mods.QueltReveal;
    if (RV) {
      state.reveal = RV.mount({
        nav: document.querySelector('.backstage-side'), panel: $('backstage'),
        enabled: () => !!state.path,
        reveal: () => Services.invoke('reveal_in_folder', { id: state.path }),
        say: (text) => Services.toast(text, 'error'),
      });
    }
    if (mods.ContextMenu) mods.ContextMenu.install({ doc: document });
    const G = mods.QueltCloseGuard;
    if (G) G.install({ what: 'document', isDirty: () => state.dirty, save: async () => (await Saving.save(false)) === true, discard: Recovery.discardRecovery });
    const W = mods.QueltFileWatch;
    if (W) {
      state.watcher = W.install({
        invoke: Services.invoke,
        after: document.querySelector('.ribbon'),
        doc: (id) => (id && id === state.path ? {
          name: state.docName || Services.fileLabel(id),
          dirty: () => state.dirty,
          reload: async () => { await Recovery.discardRecovery(); return Opening.openPath(id); },
          markDirty: () => Services.markDirty(true),
        } : null),
      });
      if (state.watcher) state.watcher.track(state.path || null);
    }
    Editing.wireKeys();
    root.addEventListener('resize', () => { if (state.fitWidth || state.fitPage) Zoom.applyZoom(); else Zoom.centreSideways(); });
    root.addEventListener('beforeunload', (e) => { if (state.dirty) { e.preventDefault(); e.returnValue = ''; } });

    const job = await conversionAsked;
    // The installed fonts are listed after the questions the first document waits for: the host
    // answers one question at a time, and reading the font folders takes a while.
    if (job && mods.TavlenConvert) {
      // The program's own faces are read while the input is read, not after its layout.
      bundledFonts();
      state.converting = true;
      state.convertTo = job.job && typeof job.job.to === 'string' ? job.job.to : '';
      // The page's steps go into the host's record of step times when it keeps one.
      if (job.step_times === true) state.step = (name) => { Services.invoke('step_time', { name }).catch(() => null /* a record, nothing more */); };
      // Nobody sees the document frame: the engine draws it only when the output needs its layout
      // (the print's pages, the sizes a Word file keeps), not once for the screen after each turn.
      const frame = $('doc-frame');
      if (frame) frame.style.display = 'none';
      const drawn = () => { if (frame) frame.style.display = ''; };
      const running = mods.TavlenConvert.run(job, { invoke: Services.invoke, state, fileNames: Services.fileNames, openPath: Opening.openPath,
        writePdf: (id, o) => { drawn(); return Exports.writePdf(id, o); },
        writeDocx: (id, o) => { drawn(); return Exports.writeDocx(id, !(o && o.convert)); }, writeQtvn: Saving.writeQtvn,
        savingLosses: Saving.savingLosses, redrawCharts: Saving.redrawCharts, beforeOutput });
      // The installed fonts are not listed: the list is only the ribbon's, and the host answers
      // one question at a time.
      await running;
      return;
    }
    let launched = null;
    const launchAsked = Services.invoke('launch_document', {});
    Ribbon.loadInstalledFonts();
    try { launched = await launchAsked; } catch (e) { /* no host answer: a new document is shown */ launched = null; }
    const hash = root.location.hash || '';
    if (hash.startsWith('#doc=')) {
      try {
        const record = await mods.DocIO.openUrl(decodeURIComponent(hash.slice(5)));
        await Opening.loadState(Object.assign({ format: 'qtvn' }, record, { id: '' }));
      } catch (e) {
        Services.toast(message(e), 'error');
        await Opening.newDocument(null);
      }
    } else if (launched && launched.id) {
      if (Phone.onPhone()) Phone.setPhoneView(launched.view === true, false);
      state.docName = launched.name || '';
      Services.fileNames.set(launched.id, launched.name || '');
      Services.showCaption();
      // A refused file leaves a new document to work in, beside the sentence that says why.
      let refusal = '';
      if (!(await Opening.openPath(launched.id, { refused: (text) => { refusal = text; } }))) {
        state.docName = '';
        await Opening.newDocument(null);
        Services.showCaption();
        if (refusal) tellNotOpened(refusal);
      }
    } else {
      await Opening.newDocument(null);
      let refusal = null;
      try { refusal = await Services.invoke('launch_refusal', {}); } catch (e) { /* no host answer: nothing was refused */ refusal = null; }
      if (refusal) { Services.toast(refusal, 'error'); tellNotOpened(refusal); }
      Recovery.offerRecovery('');
    }
    // The zoom starts at 100% (the state's own); one the person chose while the first document
    // was coming in is kept.
    Zoom.applyZoom();
    Phone.phoneEvent('quelt-phone-settled');
  }

  // A file named on the command line that was refused: the toast alone is often gone before
  // the window is drawn, so the sentence also stays in a dialog until the person closes it.
  function tellNotOpened(text) {
    const p = $('not-opened-text');
    if (!p || Phone.onPhone()) return;
    p.textContent = text;
    Services.openModal('modal-not-opened');
    setTimeout(() => { const ok = $('not-opened-ok'); if (ok) ok.focus(); }, 40);
  }

  function start() {
    // What no catch took (an error thrown from a handler, a refused promise nobody waits on)
    // is a fault of the page's own code too.
    root.addEventListener('error', (e) => fault('uncaught', e.error || e.message));
    root.addEventListener('unhandledrejection', (e) => fault('unanswered promise', e.reason));
    boot().catch((e) => {
      fault('start', e);
      Services.invoke('convert_done', { outcome: { ok: false, code: 'failed', error: 'Tavlen could not start: ' + message(e), notes: [] } }).catch(() => { /* the host is gone: nobody left to tell */ });
    });
  }

  Phone.installPhoneHooks();

  root.__queltFlushRecovery = function () {
    if (state.ready && state.dirty) {
      if (state.autosaveTimer) { clearTimeout(state.autosaveTimer); state.autosaveTimer = null; }
      return Recovery.writeRecoveryNow();
    }
    return Promise.resolve();
  };

  root.Tavlen = {
    async saveBeforeUpdate() {
      if (!state.dirty) return;
      if ((await Saving.save(false)) !== true) throw new Error('the document was not saved');
    },
    toast: Services.toast,
    documentHtml: Exports.documentHtml,
    withoutHiddenHtml: Exports.withoutHiddenHtml,
    paginatedDocument: () => { try { return Exports.paginatedDocument(); } finally { Painting.repaginate(); } },
    paginatedDocuments: () => { try { return Exports.paginatedDocuments(); } finally { Painting.repaginate(); } },
    setPrintRunPagesForCheck: (n) => Exports.setPrintRunPages(n),
    repaginate: (options) => Painting.repaginate(Object.assign({ full: true }, options || {})),
    pages: () => state.pages,
    spellingStats: () => (state.spellChecker && state.spellChecker.stats ? state.spellChecker.stats() : null),
    // The editor's turns from now on, [begin, end, what ran] each, for the measures.
    recordTurns: (on) => nextTurn.record(on ? [] : null),
    layoutStats: () => Object.assign(Painting.layoutStats(), { keyAt: state.lastKeyAt || 0, lastTurnEnd: nextTurn.lastEnded(), sliceMs: mods.TavlenLayout.SLICE_MS }),
    scanForFormat: Exports.scanForFormat,
    redrawCharts: Saving.redrawCharts,
    openedWith: () => state.openedWithRemovals || '',
    pageStartIds: Painting.pageStartIds,
    mountForCheck: (html) => Frame.mount(html),
    wordCount: () => (mods.Commands ? mods.Commands.wordCount() : { words: 0, chars: 0 }),
    setManifestForCheck: (obj) => { Object.assign(state.manifest, obj); SetUp.applyPageSetup(); },
    setFurnitureForCheck: (furniture, sectionFurniture) => {
      state.furniture = Object.assign({}, furniture || {});
      state.sectionFurniture = Object.assign({}, sectionFurniture || {});
      Painting.furnitureChanged();
      SetUp.syncFurnitureControls();
    },
    pageInfo: () => (state.pageInfo || []).map((p) => Object.assign({}, p)),
    isDirty: () => state.dirty,
    path: () => state.path,
    undo: Editing.undo, redo: Editing.redo,
    save: Saving.save,
  };

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})(typeof window !== 'undefined' ? window : globalThis);
