/* This application's formats: its own ".qtvn" and Word's ".docx" with the table of what a Word
   file carries, and the document vocabulary that the cleaner of opened parts keeps. */
(function (root) {
  'use strict';

  const ROWS = [
    ['footnote', 'Footnotes'], ['endnote', 'Endnotes'], ['contents', 'Contents list'],
    ['citation', 'Citations and bibliography'], ['track-changes', 'Tracked changes'], ['comment', 'Comments'],
    ['equation', 'Equations'], ['equation-aligned', 'Aligned equations'], ['bold', 'Bold'], ['italic', 'Italic'],
    ['underline', 'Underline'], ['strikethrough', 'Strikethrough'], ['superscript', 'Superscript'],
    ['subscript', 'Subscript'], ['text-colour', 'Text colour'], ['highlight', 'Highlight'],
    ['text-language', 'Language of a stretch of text'], ['hidden-text', 'Hidden text'],
    ['form-protection', 'Form lock'], ['no-proofing', 'Text not checked'], ['font', 'Font and size'],
    ['link', 'Links'], ['line-break', 'Line break'], ['paragraph-styles', 'Paragraph and heading styles'],
    ['code-block', 'Code block'], ['alignment', 'Alignment'], ['indent', 'Indent'],
    ['keep-lines', 'Keep with next, keep together'], ['bullet-list', 'Bulleted list'],
    ['numbered-list', 'Numbered list'], ['table', 'Tables'], ['table-border', 'Table borders'],
    ['table-look', 'Table cell look'], ['table-column-width', 'Table column widths'],
    ['heading-numbers', 'Heading numbers'], ['table-cell-list', 'Lists in table cells'],
    ['nested-table', 'Tables in table cells'], ['table-merge', 'Merged table cells'],
    ['table-header-row', 'Table header rows'], ['image', 'Pictures'], ['picture-wrap', 'Wrapped pictures'],
    ['picture-crop', 'Cropped pictures'], ['picture-turn', 'Turned and flipped pictures'],
    ['shape', 'Drawing shapes'], ['text-box', 'Text boxes'], ['page-break', 'Page break'], ['columns', 'Columns'],
    ['sidebar', 'Sidebar columns'], ['horizontal-rule', 'Horizontal rule'], ['header-footer', 'Header and footer'],
    ['page-setup', 'Page size, orientation and margins'], ['cross-reference', 'Cross-references'],
    ['cross-reference-plain', 'Cross-references to heading numbers'],
    ['list-restart', 'Restarting or continuing a numbered list'], ['line-spacing', 'Line spacing'],
    ['first-line-indent', 'First-line and hanging indent'], ['space-after', 'Space after a paragraph'],
    ['space-before', 'Space before a paragraph'], ['list-item-spacing', 'Spacing of a list item'],
    ['list-item-indent', 'Indent of a list item'], ['list-hang', "Hang of a list's markers"],
    ['furniture-picture', 'Pictures in headers and footers'], ['document-language', 'Document language'],
    ['font-embedding', 'Embedded fonts'], ['svg', 'SVG pictures'], ['gallery', 'Picture galleries'],
    ['chart', 'Charts'], ['button-component', 'Buttons'], ['card', 'Cards'], ['badge', 'Badges'],
    ['accordion', 'Accordions'], ['date-field', 'Date fields'], ['anchor', 'Anchors'], ['caption', 'Captions'],
    ['section-break', 'Section breaks'], ['different-first-page', 'A different first page'],
    ['odd-even-pages', 'Facing pages'], ['page-background', 'Page background'],
    ['paragraph-border', 'Borders on paragraphs'],
  ];

  const BORDER_PROPS = ['border', 'border-top', 'border-right', 'border-bottom', 'border-left', 'border-width', 'border-style', 'border-color'];
  for (const side of ['top', 'right', 'bottom', 'left']) for (const part of ['width', 'style', 'color']) BORDER_PROPS.push('border-' + side + '-' + part);
  const BORDER_DETECT = BORDER_PROPS.map((p) => '[style*="' + p + ':"]:not(td):not(th)').join(', ');

  const NOT_CARRIED = {
    'cross-reference-plain': { state: 'writer-gap', reason: "A reference to a heading's number, or to something that is gone, is not written as a field yet; it goes in as the text it shows, so Word will not update it.", detect: 'fact:xref-plain', element: 'a REF field with its number switch' },
    'font-embedding': { state: 'writer-gap', reason: 'Fonts are not embedded in Word files yet.', detect: 'fact:embedded-fonts', element: 'w:embedRegular' },
    'form-protection': { state: 'unverified', note: "A Word form's lock is kept in the manifest and written back with its password hash as it came; whether an outside reader honours it is not checked.", undetectable: 'the lock is in the manifest and not in the markup', element: 'w:documentProtection' },
    'no-proofing': { state: 'unverified', note: "Text Word was told not to check goes back so; only the writer's own tests read it back.", detect: '[data-tavlen-noproof]', element: 'w:noProof' },
    'document-language': { state: 'unverified', note: "The language box's choice (or the Word file's own) goes into the style defaults; an outside reader's check does not cover it.", detect: 'fact:language', element: 'w:lang in the style defaults' },
    svg: { state: 'unverified', note: 'An SVG picture goes into the package as an SVG picture with no PNG fallback; whether Word shows it is not known; only a base64 SVG source is carried.', detect: 'img[src^="data:image/svg"]:not([data-tavlen-original])' },
    gallery: { state: 'unverified', note: 'Each picture becomes a picture of its own; the grid is not written.', detect: '.s-gallery' },
    chart: { state: 'unverified', note: 'A Word chart goes back as it came, another drawable chart as a chart made from its table without a workbook, any other as its picture or its title.', detect: '.s-chart' },
    'button-component': { state: 'unverified', note: 'A button becomes a link with its text.', detect: '.doc-button' },
    card: { state: 'unverified', note: 'A card becomes the paragraphs inside it.', detect: '.s-card' },
    badge: { state: 'unverified', note: 'A badge becomes its text, inline.', detect: '.doc-badge' },
    accordion: { state: 'unverified', note: 'The heading becomes a bold line and the inside paragraphs, always open.', detect: '.s-accordion' },
    anchor: { state: 'unverified', note: 'An anchor becomes nothing and a link to it a link to its name.', detect: '.doc-anchor' },
    'page-background': { state: 'unverified', note: "A page background is an HTML layer that Word's page colour cannot generally hold; no control makes one.", detect: 'fact:print-backgrounds' },
    'paragraph-border': { state: 'unverified', note: 'A border on a paragraph arrives only as an inline style written by hand; what Word would keep is not known.', detect: BORDER_DETECT },
  };
  const CARRIED_DETECT = { 'hidden-text': '[data-tavlen-hidden]', 'list-hang': '[data-tavlen-hang]' };

  const WORD_FEATURES = ROWS.map(([id, label]) => {
    const extra = NOT_CARRIED[id];
    const row = Object.assign({ id, label }, extra || { state: 'carried' });
    if (!extra && CARRIED_DETECT[id]) row.detect = CARRIED_DETECT[id];
    return row;
  });

  const KNOWN = {
    tags: ['p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'div', 'section', 'article', 'nav', 'blockquote', 'pre', 'figure',
      'figcaption', 'ul', 'ol', 'li', 'table', 'thead', 'tbody', 'tfoot', 'tr', 'th', 'td', 'caption', 'colgroup', 'col',
      'strong', 'em', 'b', 'i', 'u', 's', 'del', 'ins', 'strike', 'sup', 'sub', 'code', 'mark', 'span', 'a', 'br', 'hr',
      'img', 'details', 'summary'],
    classes: ['cite-bibliography-empty', 'cite-bibliography-entry', 'doc-anchor', 'doc-badge', 'doc-button', 'doc-field',
      'doc-inline-picture', 'doc-tab', 'footnote-ref', 'page-gap', 'page-note', 'page-note-fill', 'page-note-number',
      'page-notes', 'pg-background', 'pg-foot', 'pg-head', 's-accordion', 's-body', 's-caption', 's-card', 's-chart',
      's-code', 's-columns', 's-contents', 's-equation', 's-figure', 's-footnotes', 's-gallery', 's-h1', 's-h2', 's-h3',
      's-h4', 's-h5', 's-h6', 's-math', 's-pagebreak', 's-quote', 's-sectionbreak', 's-sectionmark', 's-subtitle',
      's-textbox', 's-shape', 's-title', 'furniture', 'left', 'right', 'line', 'center',
      // Written by the editor as well: a reference list's own heading, the number and text of
      // its entries in a numbered style, and a sidebar's strip.
      's-bibliography-heading', 'csl-left-margin', 'csl-right-inline', 's-side',
      // the editor's own marks on the text: the comment in focus
      'comment-active'],
    attrs: ['data-anchor-h', 'data-anchor-v', 'data-docx-anchor', 'type', 'data-tavlen-shape', 'data-tavlen-crop',
      'data-tavlen-rotate', 'data-tavlen-flip', 'data-tavlen-cite-data', 'data-tavlen-chart', 'data-tavlen-bullet',
      'data-tavlen-bullet-data', 'data-tavlen-chart-changed', 'data-tavlen-size', 'data-wrap', 'data-wrap-dist',
      'data-wrap-side', 'data-tavlen-colfill', 'data-tavlen-column-break', 'data-tavlen-cont', 'data-tavlen-cut', 'data-tavlen-generated',
      'data-tavlen-picked', 'data-tavlen-simple', 'data-author', 'data-block-id', 'data-break', 'data-caption-kind',
      'data-caption-number', 'data-change', 'data-chart', 'data-chart-type', 'data-cite', 'data-cite-bibliography',
      'data-cite-entry', 'data-cite-error', 'data-cite-locators', 'data-cite-note', 'data-cite-note-html',
      'data-cite-style', 'data-cite-unresolved', 'data-close', 'data-columns', 'data-comment', 'data-dropped-key',
      'data-field', 'data-field-locale', 'data-footnote', 'data-icon', 'data-keep-together', 'data-keep-with-next',
      'data-lang', 'lang', 'data-levels', 'data-merged-ids', 'data-note-id', 'data-note-kind', 'data-note-number',
      'data-page-break', 'data-page-start', 'data-png', 'data-print-backgrounds', 'data-rule', 'data-section',
      'data-style', 'data-tab', 'data-tex', 'data-omml', 'data-theme', 'data-toc-target', 'data-xref', 'data-xref-broken',
      'data-xref-show', 'class', 'style', 'id', 'href', 'src', 'alt', 'start', 'colspan', 'rowspan', 'width', 'height',
      'contenteditable', 'spellcheck', 'open', 'data-unpopulated', 'data-sidebar', 'dir'],
    attrPrefixes: ['aria-', 'data-tavlen-'],
    styleProps: ['text-align', 'color', 'background', 'background-color', 'font-family', 'font-size', 'font-style',
      'font-weight', 'text-decoration', 'margin-left', 'margin-right', 'float@img', 'clear@img', 'position@img',
      'z-index@img', 'margin@img', 'shape-outside@img', 'shape-margin@img', 'aspect-ratio@img', 'transform@img',
      'transform-origin@img', 'clip-path@img', 'left@img', 'top@img', 'width', 'height', 'position@div', 'z-index@div',
      'left@div', 'top@div', 'margin@div', 'outline@div', 'outline-offset@div', 'float@div', 'clear@div', 'column-gap', 'text-indent',
      'line-height', 'margin-top', 'margin-bottom', 'padding-left', 'table-layout', 'vertical-align', 'background-image',
      'background-size', 'background-repeat', 'border-top', 'border-left', 'border-bottom', 'border-right',
      'padding-top', 'padding-right', 'padding-bottom', '--region-left', '--region-right', '--hang', '--hang-start',
      '--hang-format', '--bullet-picture',
      // what the page itself draws a Word file's text boxes, columns and underlines with
      'min-height', 'max-height', 'min-width', 'padding', 'display', 'column-fill', 'text-decoration-color'],
    ignoreInside: ['.s-chart', '.s-equation', '.s-math', '.s-shape', '[data-tavlen-generated]', '.s-contents'],
  };

  const SPEC = {
    formats: [
      { id: 'qtvn', label: 'Tavlen document', short: 'Tavlen', ext: 'qtvn', own: true, description: 'Everything Tavlen can do.' },
      { id: 'docx', label: 'Word document', short: 'Word', ext: 'docx',
        description: 'Stays a Word file: opens and saves as .docx, and offers only what Word files carry.',
        capabilities: { features: WORD_FEATURES } },
    ],
    known: KNOWN,
  };

  const F = root.QueltFormats;
  if (F) F.register('tavlen', SPEC);

  const TavlenFormats = { SPEC, WORD_FEATURES, KNOWN };
  root.TavlenFormats = TavlenFormats;
  if (typeof module === 'object' && module.exports) module.exports = TavlenFormats;
})(typeof window !== 'undefined' ? window : globalThis);
