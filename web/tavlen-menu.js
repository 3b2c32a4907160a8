/* TavlenMenu: which commands the document's right-click menu offers where the click landed (text,
   a list, a table or a picture), modelled on a word processor's, with the items only this
   application has: links, alt text, selecting in a table, citations. */
(function (root) {
  'use strict';

  const TEXTUAL = ['text', 'list', 'table'];

  // The commands the menus name, where no registry is loaded: each with the ribbon control that
  // does the work and the places it applies in.
  const REGISTRY = Object.freeze([
    { id: 'bold', label: 'Bold', icon: 'bold', control: 'btn-bold', contexts: TEXTUAL },
    { id: 'italic', label: 'Italic', icon: 'italic', control: 'btn-italic', contexts: TEXTUAL },
    { id: 'underline', label: 'Underline', icon: 'underline', control: 'btn-underline', contexts: TEXTUAL },
    { id: 'strike', label: 'Strikethrough', icon: 'strike', control: 'btn-strike', contexts: TEXTUAL },
    { id: 'align-left', label: 'Align left', icon: 'alignLeft', control: 'btn-align-left', contexts: TEXTUAL },
    { id: 'align-center', label: 'Centre', icon: 'alignCenter', control: 'btn-align-center', contexts: TEXTUAL },
    { id: 'align-right', label: 'Align right', icon: 'alignRight', control: 'btn-align-right', contexts: TEXTUAL },
    { id: 'bullets', label: 'Bulleted list', icon: 'bullets', control: 'btn-bullets', contexts: ['text', 'list'] },
    { id: 'numbering', label: 'Numbered list', icon: 'numbering', control: 'btn-numbering', contexts: ['text', 'list'] },
    { id: 'indent-less', label: 'Outdent', icon: 'indentLess', control: 'btn-indent-less', contexts: ['list'] },
    { id: 'indent-more', label: 'Indent', icon: 'indentMore', control: 'btn-indent-more', contexts: ['list'] },
    { id: 'row-above', label: 'Row above', icon: 'rowAbove', control: 'btn-row-above', contexts: ['table'] },
    { id: 'row-below', label: 'Row below', icon: 'rowBelow', control: 'btn-row-below', contexts: ['table'] },
    { id: 'col-left', label: 'Column left', icon: 'columnLeft', control: 'btn-col-left', contexts: ['table'] },
    { id: 'col-right', label: 'Column right', icon: 'columnRight', control: 'btn-col-right', contexts: ['table'] },
    { id: 'row-delete', label: 'Delete row', icon: 'deleteRow', control: 'btn-row-delete', contexts: ['table'] },
    { id: 'col-delete', label: 'Delete column', icon: 'deleteColumn', control: 'btn-col-delete', contexts: ['table'] },
    { id: 'table-delete', label: 'Delete table', icon: 'tableDelete', control: 'btn-table-delete', contexts: ['table'] },
    { id: 'image-left', label: 'Picture left', icon: 'pictureAlignLeft', control: 'btn-image-left', contexts: ['image'] },
    { id: 'image-center', label: 'Picture centred', icon: 'pictureAlignCenter', control: 'btn-image-center', contexts: ['image'] },
    { id: 'image-right', label: 'Picture right', icon: 'pictureAlignRight', control: 'btn-image-right', contexts: ['image'] },
    { id: 'image-delete', label: 'Delete picture', icon: 'pictureDelete', control: 'btn-image-delete', contexts: ['image'] },
    { id: 'comment-new', label: 'Comment', icon: 'commentAdd', control: 'btn-comment-new', contexts: ['any'] },
  ]);

  function spec(facts, actions) {
    const f = Object.assign({ context: 'text', selected: false, link: null, canCite: false }, facts || {});
    const a = actions || {};
    const image = f.context === 'image';
    const textual = f.context === 'text' || f.context === 'list';
    const clipboard = [
      { item: { label: 'Cut', icon: 'cut', shortcut: 'Mod+X', disabled: !image && !f.selected ? 'Select some text to cut it.' : false, action: a.cut } },
      { item: { label: 'Copy', icon: 'copy', shortcut: 'Mod+C', disabled: !image && !f.selected ? 'Select some text to copy it.' : false, action: a.copy } },
      { item: { label: 'Paste', icon: 'paste', shortcut: 'Mod+V', disabled: false, action: () => a.paste && a.paste(false) } },
      image ? null : { item: { label: 'Paste as plain text', icon: 'pastePlain', shortcut: 'Mod+Shift+V', disabled: false, action: () => a.paste && a.paste(true) } },
    ];
    const text = image ? [] : [
      { group: 'Font', icon: 'text', commands: [
        { command: 'bold', shortcut: 'Mod+B' }, { command: 'italic', shortcut: 'Mod+I' }, { command: 'underline', shortcut: 'Mod+U' }, 'strike'] },
      { group: 'Paragraph', icon: 'alignLeft', commands: ['align-left', 'align-center', 'align-right', 'bullets', 'numbering', 'indent-less', 'indent-more'] },
    ];
    const links = !textual ? [] : f.link
      ? [{ item: { label: 'Edit link\u2026', icon: 'link', disabled: false, action: a.editLink } }, { item: { label: 'Remove link', icon: 'trash', disabled: false, action: a.removeLink } }]
      : [{ item: { label: 'Link\u2026', icon: 'link', disabled: false, action: a.newLink } }];
    const table = f.context !== 'table' ? [] : [
      { group: 'Insert', icon: 'tableAdd', commands: ['row-above', 'row-below', 'col-left', 'col-right'] },
      { group: 'Delete', icon: 'deleteRow', commands: ['row-delete', 'col-delete', 'table-delete'] },
      { item: { label: 'Select', icon: 'select', disabled: false, submenu: [
        { label: 'Cell', icon: 'select', disabled: false, action: () => a.select && a.select('cell') },
        { label: 'Row', icon: 'select', disabled: false, action: () => a.select && a.select('row') },
        { label: 'Table', icon: 'table', disabled: false, action: () => a.select && a.select('table') },
      ] } },
    ];
    const picture = !image ? [] : [
      { item: { label: 'Alt text\u2026', icon: 'altText', disabled: false, action: a.altText } },
      { group: 'Position', icon: 'wrapText', commands: ['image-left', 'image-center', 'image-right'] },
      { command: 'image-delete', label: 'Delete picture', danger: true },
    ];
    const notes = [
      { command: 'comment-new', label: 'New comment', disabled: !image && !f.selected ? 'Select some text to comment on it.' : false },
      image ? null : { item: { label: 'Insert citation\u2026', icon: 'quote', disabled: f.canCite ? false : 'The citation pane is not available in this window.', action: a.cite } },
    ];
    return [clipboard, text, links, table, picture, notes];
  }

  // Deleting a whole table is marked as the destructive item it is.
  function markDanger(items) {
    for (const it of items) {
      if (it.submenu) markDanger(it.submenu);
      if (it.label === 'Delete table') it.danger = true;
    }
    return items;
  }

  function build(registry, facts, actions) {
    const R = root.RegistryMenu;
    if (!R) return [];
    const ctx = (facts && facts.context) || 'text';
    return markDanger(R.build({ registry: registry || REGISTRY, context: ctx, spec: spec(facts, actions), act: actions || {} }));
  }

  const TavlenMenu = { spec, build, REGISTRY };
  root.TavlenMenu = TavlenMenu;
  if (typeof module === 'object' && module.exports) module.exports = TavlenMenu;
})(typeof window !== 'undefined' ? window : globalThis);
