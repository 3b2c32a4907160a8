/* TavlenPhoneCommands: the editor's commands as a phone offers them. Each names the desktop
   ribbon control that does the work, so the phone ribbon, the document's context menu and the
   desktop ribbon run one handler. The desktop-only commands are listed too, so what a phone
   leaves out is written down. */
(function (root) {
  'use strict';

  const INLINE = ['text', 'list', 'table'];
  const ANY = ['any'];

  const TABS = Object.freeze([
    { id: 'home', label: 'Home' },
    { id: 'insert', label: 'Insert' },
    { id: 'table', label: 'Table' },
    { id: 'picture', label: 'Picture' },
    { id: 'review', label: 'Comments' },
  ]);

  // Icons for the commands whose desktop control shows words.
  const ICONS = Object.freeze({
    bold: 'bold', italic: 'italic', underline: 'underline', strike: 'strike', bullets: 'bullets', numbering: 'numbering',
    'indent-less': 'indentLess', 'indent-more': 'indentMore', 'align-left': 'alignLeft', 'align-center': 'alignCenter',
    'align-right': 'alignRight', 'comment-new': 'commentAdd', 'row-above': 'rowAbove', 'row-below': 'rowBelow',
    'col-left': 'columnLeft', 'col-right': 'columnRight', 'row-delete': 'deleteRow', 'col-delete': 'deleteColumn',
    'table-delete': 'tableDelete', 'image-left': 'pictureAlignLeft', 'image-center': 'pictureAlignCenter',
    'image-right': 'pictureAlignRight', 'image-delete': 'pictureDelete',
  });

  const bar = (id, label, icon) => ({ id, label, control: 'btn-' + id, phone: true, contexts: ANY, bar: true, icon });
  const cmd = (id, label, tab, control, contexts, extra) => Object.assign({ id, label, tab, control, phone: true, contexts }, extra || {});
  const desk = (id, label, control) => ({ id, label, control, phone: false, contexts: ANY });

  const rows = [
    bar('undo', 'Undo', 'undo'),
    bar('redo', 'Redo', 'redo'),
    bar('save', 'Save', 'save'),
    cmd('bold', 'Bold', 'home', 'btn-bold', INLINE),
    cmd('italic', 'Italic', 'home', 'btn-italic', INLINE),
    cmd('underline', 'Underline', 'home', 'btn-underline', INLINE),
    cmd('strike', 'Strikethrough', 'home', 'btn-strike', INLINE, { short: 'Strike' }),
    cmd('bullets', 'Bulleted list', 'home', 'btn-bullets', ['text', 'list'], { pin: { list: 1 } }),
    cmd('numbering', 'Numbered list', 'home', 'btn-numbering', ['text', 'list'], { pin: { list: 2 } }),
    cmd('indent-less', 'Outdent', 'home', 'btn-indent-less', ['list'], { pin: { list: 3 } }),
    cmd('indent-more', 'Indent', 'home', 'btn-indent-more', ['list']),
    cmd('align-left', 'Align left', 'home', 'btn-align-left', INLINE),
    cmd('align-center', 'Centre', 'home', 'btn-align-center', INLINE),
    cmd('align-right', 'Align right', 'home', 'btn-align-right', INLINE),
    cmd('cut', 'Cut', 'home', 'btn-cut', INLINE),
    cmd('copy', 'Copy', 'home', 'btn-copy', INLINE),
    cmd('paste', 'Paste', 'home', 'btn-paste', ANY),
    cmd('find', 'Find', 'home', 'btn-home-find', ANY),
    cmd('insert-link', 'Link', 'insert', 'btn-insert-link', ['text', 'list'], { pin: { text: 3 } }),
    cmd('insert-table', 'Table', 'insert', 'btn-insert-table', ['text', 'list']),
    cmd('insert-image', 'Picture', 'insert', 'btn-insert-image', ['text', 'list'], { pin: { text: 4 } }),
    cmd('comment-new', 'Comment', 'review', 'btn-comment-new', ['text', 'list', 'table', 'image'], { pin: { text: 2 } }),
    cmd('comment-prev', 'Previous comment', 'review', 'btn-comment-prev', ANY),
    cmd('comment-next', 'Next comment', 'review', 'btn-comment-next', ANY),
    cmd('comments-pane', 'Comments', 'review', 'btn-comments-pane', ANY),
    cmd('comment-delete', 'Delete comment', 'review', 'btn-comment-delete', ANY),
    cmd('row-above', 'Row above', 'table', 'btn-row-above', ['table'], { pin: { table: 1 } }),
    cmd('row-below', 'Row below', 'table', 'btn-row-below', ['table'], { pin: { table: 2 } }),
    cmd('col-left', 'Column left', 'table', 'btn-col-left', ['table'], { pin: { table: 3 } }),
    cmd('col-right', 'Column right', 'table', 'btn-col-right', ['table'], { pin: { table: 4 } }),
    cmd('row-delete', 'Delete row', 'table', 'btn-row-delete', ['table']),
    cmd('col-delete', 'Delete column', 'table', 'btn-col-delete', ['table']),
    cmd('table-delete', 'Delete table', 'table', 'btn-table-delete', ['table']),
    cmd('image-left', 'Picture left', 'picture', 'btn-image-left', ['image'], { pin: { image: 1 } }),
    cmd('image-center', 'Picture centred', 'picture', 'btn-image-center', ['image'], { pin: { image: 2 } }),
    cmd('image-right', 'Picture right', 'picture', 'btn-image-right', ['image'], { pin: { image: 3 } }),
    cmd('image-delete', 'Delete picture', 'picture', 'btn-image-delete', ['image'], { pin: { image: 4 } }),
    // Kept on the desktop: a phone reads these and does not edit them.
    desk('style-h1', 'Heading 1', 'btn-style-h1'),
    desk('style-h2', 'Heading 2', 'btn-style-h2'),
    desk('style-body', 'Body', 'btn-style-body'),
    desk('columns-two', 'Two columns', 'btn-columns-two'),
    desk('section-break', 'Section break', 'btn-section-break'),
    desk('page-break', 'Page break', 'btn-page-break'),
    desk('chart-bar', 'Bar chart', 'btn-chart-bar'),
    desk('insert-equation', 'Equation', 'btn-insert-equation'),
    // A phone draws a wrapped picture or a text box as a block, so their wrap is not set there.
    desk('wrap-inline', 'Picture in line', 'btn-wrap-inline'),
    desk('wrap-square', 'Wrap square', 'btn-wrap-square'),
    desk('wrap-top-bottom', 'Wrap top and bottom', 'btn-wrap-top-bottom'),
    desk('wrap-behind', 'Picture behind text', 'btn-wrap-behind'),
    desk('wrap-front', 'Picture in front of text', 'btn-wrap-front'),
    desk('insert-textbox', 'Text box', 'btn-insert-textbox'),
    desk('box-wrap-square', 'Box wrap square', 'btn-box-wrap-square'),
    desk('box-wrap-top-bottom', 'Box wrap top and bottom', 'btn-box-wrap-top-bottom'),
    desk('box-wrap-behind', 'Box behind text', 'btn-box-wrap-behind'),
    desk('box-wrap-front', 'Box in front of text', 'btn-box-wrap-front'),
    desk('box-delete', 'Delete text box', 'btn-box-delete'),
    desk('track', 'Track changes', 'btn-track'),
    desk('change-accept', 'Accept change', 'btn-change-accept'),
    desk('change-reject', 'Reject change', 'btn-change-reject'),
  ];
  // A command that names its own icon keeps it.
  for (const r of rows) if (!r.icon && ICONS[r.id]) r.icon = ICONS[r.id];

  const registry = Object.freeze(rows.map((r) => Object.freeze(r)));

  const TavlenPhoneCommands = Object.freeze({ registry, tabs: TABS, ICONS, STORAGE_KEY: 'quelt-tavlen-phone-recent' });
  root.TavlenPhoneCommands = TavlenPhoneCommands;
  if (typeof module === 'object' && module.exports) module.exports = TavlenPhoneCommands;
})(typeof window !== 'undefined' ? window : globalThis);
