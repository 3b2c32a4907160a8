/* Small line drawings for the ribbon, the status bar and the menus, stroked in the current
   colour so one set serves both palettes; apply() turns a text button into an icon button. */
(function (root) {
  'use strict';

  const FRAME_OPEN = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="16" height="16" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">';
  const FRAME_CLOSE = '</svg>';

  // Shapes inside the common frame, by name.
  const SHAPES = {
    cut: '<circle cx="6" cy="6" r="3"/><circle cx="6" cy="18" r="3"/><path d="M20 4 8.12 15.88M14.47 14.48 20 20M8.12 8.12 12 12"/>',
    copy: '<rect x="9" y="9" width="13" height="13" rx="2"/><path d="M5 15H4a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2h9a2 2 0 0 1 2 2v1"/>',
    paste: '<rect x="8" y="2" width="8" height="4" rx="1"/><path d="M16 4h2a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V6a2 2 0 0 1 2-2h2"/>',
    more: '<circle cx="5" cy="12" r="1.6" fill="currentColor"/><circle cx="12" cy="12" r="1.6" fill="currentColor"/><circle cx="19" cy="12" r="1.6" fill="currentColor"/>',
    bold: '<path d="M6 4h8a4 4 0 0 1 0 8H6zM6 12h9a4 4 0 0 1 0 8H6z"/>',
    italic: '<path d="M19 4h-9M14 20H5M15 4 9 20"/>',
    underline: '<path d="M6 4v6a6 6 0 0 0 12 0V4M4 20h16"/>',
    strike: '<path d="M16 4H9a3 3 0 0 0-2.83 4M14 12a4 4 0 0 1 0 8H6M4 12h16"/>',
    painter: '<rect x="3" y="3" width="14" height="6" rx="1"/><path d="M17 6h3v5h-8v3M10 14h4v7h-4z"/>',
    clear: '<path d="M4 7V4h16v3M9 20h6M12 4v9M3 21 21 3"/>',
    alignLeft: '<path d="M4 6h16M4 10h10M4 14h16M4 18h10"/>',
    alignCenter: '<path d="M4 6h16M7 10h10M4 14h16M7 18h10"/>',
    alignRight: '<path d="M4 6h16M10 10h10M4 14h16M10 18h10"/>',
    justify: '<path d="M4 6h16M4 10h16M4 14h16M4 18h16"/>',
    indentMore: '<path d="M11 6h10M11 12h10M11 18h10M3 8l4 4-4 4"/>',
    indentLess: '<path d="M11 6h10M11 12h10M11 18h10M7 8l-4 4 4 4"/>',
    bullets: '<path d="M9 6h11M9 12h11M9 18h11"/><circle cx="4.5" cy="6" r="1.2" fill="currentColor"/><circle cx="4.5" cy="12" r="1.2" fill="currentColor"/><circle cx="4.5" cy="18" r="1.2" fill="currentColor"/>',
    numbering: '<path d="M10 6h11M10 12h11M10 18h11M4 6h1v4M4 10h2M6 18H4c0-1 2-2 2-3s-1-1.5-2-1"/>',
    lineHeight: '<path d="M11 6h10M11 12h10M11 18h10M5 4v16M2.5 6.5 5 4l2.5 2.5M2.5 17.5 5 20l2.5-2.5"/>',
    trash: '<path d="M3 6h18M8 6V4h8v2M19 6l-1 14H6L5 6M10 11v6M14 11v6"/>',
    image: '<rect x="3" y="3" width="18" height="18" rx="2"/><circle cx="9" cy="9" r="2"/><path d="m21 15-3.1-3.1a2 2 0 0 0-2.8 0L6 21"/>',
    text: '<path d="M4 7V4h16v3M9 20h6M12 4v16"/>',
    link: '<path d="M10 13a5 5 0 0 0 7.54.54l3-3a5 5 0 0 0-7.07-7.07l-1.72 1.71M14 11a5 5 0 0 0-7.54-.54l-3 3a5 5 0 0 0 7.07 7.07l1.71-1.71"/>',
    table: '<rect x="3" y="3" width="18" height="18" rx="2"/><path d="M3 9h18M3 15h18M9 3v18M15 3v18"/>',
    chart: '<path d="M3 3v18h18M7 16v-4M12 16V8M17 16v-7"/>',
    shape: '<rect x="3" y="12" width="9" height="9" rx="1"/><circle cx="16.5" cy="7.5" r="4.5"/>',
    elements: '<rect x="3" y="3" width="7" height="7" rx="1"/><rect x="14" y="3" width="7" height="7" rx="1"/><rect x="3" y="14" width="7" height="7" rx="1"/><rect x="14" y="14" width="7" height="7" rx="1"/>',
    front: '<rect x="9" y="9" width="12" height="12" rx="1" fill="currentColor" fill-opacity="0.15"/><rect x="3" y="3" width="12" height="12" rx="1"/>',
    back: '<rect x="3" y="3" width="12" height="12" rx="1" fill="currentColor" fill-opacity="0.15"/><rect x="9" y="9" width="12" height="12" rx="1"/>',
    up: '<path d="m18 15-6-6-6 6"/>',
    down: '<path d="m6 9 6 6 6-6"/>',
    chevronDown: '<path d="m6 9 6 6 6-6"/>',
    fileNew: '<path d="M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8zM14 2v6h6M12 12v6M9 15h6"/>',
    folderOpen: '<path d="m6 14 1.45-2.9A2 2 0 0 1 9.24 10H20a2 2 0 0 1 1.94 2.5l-1.55 6a2 2 0 0 1-1.94 1.5H4a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h3.93a2 2 0 0 1 1.66.9l.82 1.2a2 2 0 0 0 1.66.9H18a2 2 0 0 1 2 2v2"/>',
    folderExport: '<path d="M20 20H4a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h4l2 3h10a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2zM12 10v6M9 13l3-3 3 3"/>',
    recents: '<circle cx="12" cy="12" r="9"/><path d="M12 7v5l3 2"/>',
    styleTitle: '<path d="M4 6V4h16v2M12 4v16M9 20h6"/>',
    superscript: '<path d="m4 19 8-8M12 19l-8-8M20 12h-4c0-1.5.44-2 1.5-2.5S20 8.33 20 7.3c0-.6-.23-1.2-.63-1.5A2.2 2.2 0 0 0 18 5.3c-.5 0-1 .2-1.4.5"/>',
    subscript: '<path d="m4 5 8 8M12 5l-8 8M20 19h-4c0-1.5.44-2 1.5-2.5S20 15.33 20 14.3c0-.6-.23-1.2-.63-1.5a2.2 2.2 0 0 0-1.37-.5c-.5 0-1 .2-1.4.5"/>',
    firstLine: '<path d="M9 5h12M3 10h18M3 15h18M3 20h12M3 3v4l3-2z"/>',
    altText: '<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M7 15l2.5-6 2.5 6M8 13h3M15 9v6h3"/>',
    pageBreak: '<path d="M6 3v5h12V3M6 21v-5h12v5M3 12h2M8 12h2M13 12h2M18 12h3"/>',
    pageSetup: '<path d="M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8zM14 2v6h6M8 13h8M8 17h5"/>',
    margins: '<rect x="4" y="3" width="16" height="18" rx="1"/><path d="M8 3v18M16 3v18M4 7h16M4 17h16" stroke-dasharray="2 2"/>',
    orientation: '<rect x="3" y="7" width="14" height="10" rx="1"/><path d="M8 3h9a4 4 0 0 1 4 4v3M19 8l2 2 2-2"/>',
    columns: '<rect x="3" y="3" width="18" height="18" rx="2"/><path d="M12 3v18"/>',
    header: '<rect x="4" y="3" width="16" height="18" rx="1"/><path d="M4 8h16M7 5.5h6"/>',
    footer: '<rect x="4" y="3" width="16" height="18" rx="1"/><path d="M4 16h16M7 18.5h6"/>',
    pageNumber: '<rect x="4" y="3" width="16" height="18" rx="1"/><path d="M11 14h2v4M11 18h3"/>',
    footnote: '<path d="M4 6h16M4 10h16M4 14h8M4 19h9M16 16h2v4"/>',
    spacing: '<path d="M8 5h12M8 10h12M8 15h12M8 20h12M4 11v6M2.5 15.5 4 17l1.5-1.5"/>',
    hr: '<path d="M3 12h18M6 7h12M6 17h12" stroke-opacity="1"/>',
    find: '<circle cx="11" cy="11" r="7"/><path d="m21 21-4.3-4.3"/>',
    replace: '<path d="M14 4h6v6M20 4l-7 7M10 20H4v-6M4 20l7-7"/>',
    wordCount: '<path d="M4 7V4h10v3M9 4v16M7 20h4M15 13h6M15 17h6M18 10v10"/>',
    zoomIn: '<circle cx="11" cy="11" r="7"/><path d="m21 21-4.3-4.3M11 8v6M8 11h6"/>',
    zoomOut: '<circle cx="11" cy="11" r="7"/><path d="m21 21-4.3-4.3M8 11h6"/>',
    zoomLayer: '<circle cx="11" cy="11" r="7"/><path d="m21 21-4.3-4.3M8 9h6v4H8z"/>',
    select: '<path d="M3 3l7.07 17 2.51-7.39L20 10.07z"/>',
    selectAll: '<rect x="3" y="3" width="18" height="18" rx="2" stroke-dasharray="3 2"/><path d="m8 12 3 3 5-6"/>',
    print: '<path d="M6 9V2h12v7M6 18H4a2 2 0 0 1-2-2v-5a2 2 0 0 1 2-2h16a2 2 0 0 1 2 2v5a2 2 0 0 1-2 2h-2"/><rect x="6" y="14" width="12" height="8"/>',
    theme: '<path d="M12 3a6 6 0 0 0 9 9 9 9 0 1 1-9-9z"/>',
    open: '<path d="M20 20H4a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h4l2 3h10a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2z"/>',
    newDoc: '<path d="M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8zM14 2v6h6"/>',
    exportPdf: '<path d="M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8zM14 2v6h6M8 17v-4h1.5a1.5 1.5 0 0 1 0 3H8M13 13v4h1a2 2 0 0 0 0-4z"/>',
    toc: '<path d="M4 6h2M9 6h11M4 12h2M9 12h11M4 18h2M9 18h11"/>',
    tocPage: '<rect x="4" y="3" width="16" height="18" rx="2"/><path d="M8 8h8M8 12h5M8 16h6"/>',
    citation: '<path d="M7 7H4v5h3a3 3 0 0 1-3 3M17 7h-3v5h3a3 3 0 0 1-3 3"/><path d="M4 20h16"/>',
    bibliography: '<path d="M4 19.5A2.5 2.5 0 0 1 6.5 17H20V2H6.5A2.5 2.5 0 0 0 4 4.5zM4 19.5A2.5 2.5 0 0 0 6.5 22H20v-5"/>',
    footnoteMark: '<path d="M4 6h11M4 11h11M4 16h7M17 4h2v5M17 9h3"/>',
    endnote: '<rect x="4" y="3" width="16" height="18" rx="2"/><path d="M8 7h8M8 11h8M8 17h3M14 15h2v4"/>',
    save: '<path d="M19 21H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h11l5 5v11a2 2 0 0 1-2 2z"/><path d="M17 21v-8H7v8M7 3v5h8"/>',
    undo: '<path d="M9 14 4 9l5-5"/><path d="M4 9h10.5a5.5 5.5 0 0 1 0 11H11"/>',
    redo: '<path d="m15 14 5-5-5-5"/><path d="M20 9H9.5a5.5 5.5 0 0 0 0 11H13"/>',
    refresh: '<path d="M21 12a9 9 0 1 1-3-6.7L21 8M21 3v5h-5"/>',
    check: '<path d="m5 12 5 5 9-10"/>',
    external: '<path d="M15 3h6v6M10 14 21 3M18 13v6a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2h6"/>',
    pastePlain: '<rect x="8" y="2" width="8" height="4" rx="1"/><path d="M16 4h2a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V6a2 2 0 0 1 2-2h2M9 12h6M12 12v6"/>',
    rowAbove: '<rect x="3" y="12" width="18" height="9" rx="1"/><path d="M3 16.5h18M12 3v6M9 6h6"/>',
    rowBelow: '<rect x="3" y="3" width="18" height="9" rx="1"/><path d="M3 7.5h18M12 15v6M9 18h6"/>',
    columnLeft: '<rect x="12" y="3" width="9" height="18" rx="1"/><path d="M16.5 3v18M3 12h6M6 9v6"/>',
    columnRight: '<rect x="3" y="3" width="9" height="18" rx="1"/><path d="M7.5 3v18M15 12h6M18 9v6"/>',
    tableAdd: '<rect x="3" y="3" width="14" height="14" rx="1"/><path d="M3 10h14M10 3v14M19 16v6M16 19h6"/>',
    deleteRow: '<rect x="3" y="8" width="18" height="8" rx="1"/><path d="m9 10 6 4M15 10l-6 4"/>',
    deleteColumn: '<rect x="8" y="3" width="8" height="18" rx="1"/><path d="m10 9 4 6M14 9l-4 6"/>',
    cellMerge: '<rect x="3" y="5" width="18" height="14" rx="1"/><path d="M7 12h10M9 10l-2 2 2 2M15 10l2 2-2 2"/>',
    cellSplit: '<rect x="3" y="5" width="18" height="14" rx="1"/><path d="M12 5v14M5 12h4M15 12h4"/>',
    rowHeader: '<rect x="3" y="3" width="18" height="18" rx="1"/><path d="M3 9h18M3 15h18M9 9v12M15 9v12"/><path d="M3 3h18v6H3z" fill="currentColor" fill-opacity="0.25"/>',
    headings: '<path d="M6 4v16M18 4v16M6 12h12"/>',
    commentAdd: '<path d="M21 15a2 2 0 0 1-2 2H7l-4 4V5a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2zM12 7v6M9 10h6"/>',
    comments: '<path d="M21 15a2 2 0 0 1-2 2H7l-4 4V5a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2z"/>',
    commentPrevious: '<path d="M21 15a2 2 0 0 1-2 2H7l-4 4V5a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2zM13 7l-3 3 3 3"/>',
    commentNext: '<path d="M21 15a2 2 0 0 1-2 2H7l-4 4V5a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2zM11 7l3 3-3 3"/>',
    commentDelete: '<path d="M21 15a2 2 0 0 1-2 2H7l-4 4V5a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2zM10 8l4 4M14 8l-4 4"/>',
    trackChanges: '<path d="M12 20h9M16.5 3.5a2.12 2.12 0 0 1 3 3L7 19l-4 1 1-4z"/>',
    acceptChange: '<circle cx="12" cy="12" r="9"/><path d="m8 12 3 3 5-6"/>',
    rejectChange: '<circle cx="12" cy="12" r="9"/><path d="m9 9 6 6M15 9l-6 6"/>',
    acceptAll: '<path d="m2 12 5 5L18 6M12 17l10-11"/>',
    rejectAll: '<path d="M4 4l10 10M14 4 4 14M12 12l8 8M20 12l-8 8"/>',
    changePrevious: '<path d="M12 20h9M15 5l-5 5 5 5"/>',
    changeNext: '<path d="M12 20h9M9 5l5 5-5 5"/>',
    showFinal: '<path d="M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/>',
    pictureAlignLeft: '<rect x="3" y="5" width="9" height="9" rx="1"/><path d="M15 6h6M15 10h6M3 18h18"/>',
    pictureAlignCenter: '<rect x="7.5" y="3" width="9" height="9" rx="1"/><path d="M3 16h18M6 20h12"/>',
    pictureAlignRight: '<rect x="12" y="5" width="9" height="9" rx="1"/><path d="M3 6h6M3 10h6M3 18h18"/>',
    pictureEarlier: '<rect x="9" y="6" width="12" height="12" rx="1"/><path d="M7 12H2M5 9l-3 3 3 3"/>',
    pictureLater: '<rect x="3" y="6" width="12" height="12" rx="1"/><path d="M17 12h5M19 9l3 3-3 3"/>',
    pictureDelete: '<rect x="3" y="3" width="14" height="14" rx="1"/><path d="m15 15 6 6M21 15l-6 6"/>',
    tableDelete: '<rect x="3" y="3" width="14" height="14" rx="1"/><path d="M3 10h14M10 3v14M15 15l6 6M21 15l-6 6"/>',
    keepTogether: '<path d="M4 5h16M4 10h16M4 15h16M4 20h16M2 4v17"/>',
    keepWithNext: '<path d="M4 5h16M4 10h10M4 15h16M4 20h10M19 9v8M17 15l2 2 2-2"/>',
    oddEvenPages: '<rect x="2" y="4" width="9" height="16" rx="1"/><rect x="13" y="4" width="9" height="16" rx="1"/><path d="M5 17h3M16 17h3"/>',
    marginGuides: '<rect x="4" y="3" width="16" height="18" rx="1"/><rect x="7" y="6" width="10" height="12" stroke-dasharray="2 2"/>',
    ribbonBottom: '<rect x="3" y="3" width="18" height="18" rx="2"/><path d="M3 15h18M7 18h4"/>',
    spelling: '<path d="m3 16 4-10 4 10M4.5 12h5M14 16V6h3a2.5 2.5 0 0 1 0 5h-3M14 11h3.5a2.5 2.5 0 0 1 0 5H14M3 20h18" />',
    language: '<circle cx="12" cy="12" r="9"/><path d="M3 12h18M12 3a14 14 0 0 1 0 18M12 3a14 14 0 0 0 0 18"/>',
    section: '<path d="M15 5a3 3 0 0 0-6 1c0 3 6 2 6 5s-6 2-6 5a3 3 0 0 0 6 1M9 11c0 3 6 2 6 5"/>',
    pagePrevious: '<path d="m15 18-6-6 6-6"/>',
    pageNext: '<path d="m9 18 6-6-6-6"/>',
    singlePage: '<rect x="6" y="3" width="12" height="18" rx="1"/>',
    twoPages: '<rect x="2" y="4" width="9" height="16" rx="1"/><rect x="13" y="4" width="9" height="16" rx="1"/>',
    continuousScroll: '<rect x="6" y="2" width="12" height="8" rx="1"/><rect x="6" y="14" width="12" height="8" rx="1"/>',
    fnMath: '<path d="M18 4H6l6 8-6 8h12"/>',
    textBox: '<rect x="3" y="3" width="18" height="18" rx="2"/><path d="M7 8h10M12 8v9"/>',
    bookmark: '<path d="m19 21-7-4-7 4V5a2 2 0 0 1 2-2h10a2 2 0 0 1 2 2z"/>',
    star: '<path d="m12 2 3.1 6.3 6.9 1-5 4.9 1.2 6.8L12 17.8 5.8 21l1.2-6.8-5-4.9 6.9-1z"/>',
    tag: '<path d="M20.6 13.4 13.4 20.6a2 2 0 0 1-2.8 0L2 12V2h10l8.6 8.6a2 2 0 0 1 0 2.8z"/><circle cx="7" cy="7" r="1.5"/>',
    rectangle: '<rect x="3" y="6" width="18" height="12" rx="1"/>',
    codeBlock: '<path d="m8 7-5 5 5 5M16 7l5 5-5 5M14 4l-4 16"/>',
    quote: '<path d="M7 7H4v5h3a3 3 0 0 1-3 3M17 7h-3v5h3a3 3 0 0 1-3 3"/>',
  };

  const ICONS = {};
  for (const name of Object.keys(SHAPES)) ICONS[name] = FRAME_OPEN + SHAPES[name] + FRAME_CLOSE;

  function apply(id, name, options) {
    const doc = root.document;
    if (!doc) return;
    const el = doc.getElementById(id);
    if (!el || !Object.prototype.hasOwnProperty.call(ICONS, name)) return;
    const keepText = !!(options && options.keepText);
    const ownWords = (el.textContent || '').trim();
    const hadTitle = el.hasAttribute('title');
    const label = hadTitle ? el.getAttribute('title') : ownWords;
    if (!hadTitle) el.setAttribute('title', label);
    el.setAttribute('aria-label', label);
    el.innerHTML = ICONS[name];
    if (keepText) {
      const span = doc.createElement('span');
      span.textContent = ownWords || (hadTitle ? '' : label);
      el.appendChild(span);
    }
    el.classList.add('ribbon-icon-btn');
    if (keepText) el.classList.add('with-label');
  }

  const api = { ICONS, apply };
  root.Icons = api;
  root.ShellIcons = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
