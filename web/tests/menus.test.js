'use strict';
// Context menus: placing, moving through items, separators, the field menu, and the document's
// menu sets built from the command registry.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./helpers');
const CM = load('shell/context-menu.js');
const RM = load('shell/registry-menu.js');
const TM = load('tavlen-menu.js');

test('a menu opens to the left near the right edge, above near the bottom, and a too-large one is pinned at the top left', () => {
  const cases = [
    [[200, 100, 1000, 800, { x: 10, y: 10 }], { left: 10, top: 10 }],
    [[200, 100, 1000, 800, { x: 900, y: 10 }], { left: 700, top: 10 }],
    [[200, 100, 1000, 800, { x: 10, y: 750 }], { left: 10, top: 650 }],
    [[1200, 900, 1000, 800, { x: 500, y: 500 }], { left: 4, top: 4 }],
    [[150, 100, 1000, 800, { item: { left: 880, right: 990, top: 300 } }], { left: 732, top: 296 }],
    [[150, 100, 1000, 800, { item: { left: 100, right: 300, top: 300 } }], { left: 298, top: 296 }],
  ];
  for (const [[w, h, vw, vh, at], want] of cases) assert.deepEqual(CM.place(w, h, vw, vh, at), want, JSON.stringify(at));
});

test('moving through items wraps and passes over separators; separators never double or stand at an edge', () => {
  const items = [{ label: 'a' }, { separator: true }, { label: 'b', disabled: 'why' }, { label: 'c' }];
  assert.equal(CM.step(items, 0, 1), 2);
  assert.equal(CM.step(items, 3, 1), 0);
  assert.equal(CM.step(items, 0, -1), 3);
  assert.equal(CM.step([{ separator: true }], 0, 1), -1);
  assert.equal(CM.firstUsable([{ separator: true }, { label: 'x', disabled: true }, { label: 'y' }]), 2);
  assert.equal(CM.firstUsable([{ label: 'x', disabled: 'r' }, { label: 'y', disabled: 'r' }]), 0);
  const tidy = CM.tidy([{ separator: true }, { label: 'a' }, { separator: true }, { separator: true }, { label: 'b' }, { separator: true }]);
  assert.deepEqual(tidy.map((i) => i.label || '-'), ['a', '-', 'b']);
  assert.deepEqual(CM.tidy([{ separator: true }, { separator: true }]), []);
});

test('shortcuts read as the platform writes them', () => {
  assert.equal(CM.shortcut('Mod+Shift+V', false), 'Ctrl+Shift+V');
  assert.equal(CM.shortcut('Mod+Shift+Delete', true), '\u2318\u21e7\u232b');
  assert.equal(CM.shortcut('Model+X', false), 'Model+X');
});

test('the field menu says why an item cannot act', () => {
  const reasons = (state) => CM.textItems(null, {}, state).filter((i) => !i.separator).map((i) => [i.label, i.disabled]);
  assert.deepEqual(reasons({ writable: true, selected: false, secret: true }), [
    ['Cut', 'A password is not copied out of its field.'], ['Copy', 'A password is not copied out of its field.'], ['Paste', false], ['Select All', false]]);
  assert.deepEqual(reasons({ writable: false, selected: true, secret: false }), [
    ['Cut', 'This field cannot be edited.'], ['Copy', false], ['Paste', 'This field cannot be edited.'], ['Select All', false]]);
  assert.deepEqual(reasons({ writable: true, selected: false, secret: false }).slice(0, 2), [['Cut', 'Select some text to cut it.'], ['Copy', 'Select some text to copy it.']]);
});

test('the registry builder: commands only where they apply, groups dropped when empty, sections joined by one separator', () => {
  const registry = [
    { id: 'a', label: 'A', icon: 'x', contexts: ['text'] },
    { id: 'b', label: 'B', contexts: ['any'] },
    { id: 'c', label: 'C', contexts: ['table'], phone: false },
  ];
  const act = { run() {}, blocked: (id) => (id === 'b' ? 'not now' : false), active: (id) => id === 'a' };
  const items = RM.build({ registry, context: 'text', act, spec: [['a', { group: 'G', commands: ['c'] }], [], [{ command: 'b', label: 'Bee' }, { item: { label: 'own' } }]] });
  assert.deepEqual(items.map((i) => i.separator ? '-' : [i.label, i.disabled, !!i.checked]), [['A', false, true], '-', ['Bee', 'not now', false], ['own', undefined, false]]);
  assert.equal(RM.serves({ contexts: ['any'] }, 'image'), true);
  assert.equal(RM.build({ registry, context: 'table', act, spec: [['c']] }).length, 0);
  assert.equal(RM.build({ registry, context: 'table', act, all: true, spec: [['c']] }).length, 1);
});

test('the document menu sets: what each place offers', () => {
  globalThis.RegistryMenu = RM;
  const act = { run() {}, blocked: () => false, active: () => false };
  const labels = (items) => items.map((i) => (i.separator ? '-' : i.label + (i.submenu ? '[' + i.submenu.map((s) => s.label).join(',') + ']' : '')));
  const text = labels(TM.build(null, { context: 'text', selected: false }, act));
  assert.deepEqual(text, ['Cut', 'Copy', 'Paste', 'Paste as plain text', '-',
    'Font[Bold,Italic,Underline,Strikethrough]', 'Paragraph[Align left,Centre,Align right,Bulleted list,Numbered list]', '-',
    'Link\u2026', '-', 'New comment', 'Insert citation\u2026']);
  const font = TM.build(null, { context: 'text', selected: true }, act).find((i) => i.label === 'Font').submenu;
  assert.deepEqual(font.map((i) => [i.label, i.shortcut]), [['Bold', 'Mod+B'], ['Italic', 'Mod+I'], ['Underline', 'Mod+U'], ['Strikethrough', undefined]]);
  const list = labels(TM.build(null, { context: 'list', selected: true, link: {} }, act));
  assert.ok(list.includes('Paragraph[Align left,Centre,Align right,Bulleted list,Numbered list,Outdent,Indent]'));
  assert.ok(list.includes('Edit link\u2026') && list.includes('Remove link') && !list.includes('Link\u2026'));
  const table = TM.build(null, { context: 'table', selected: false }, act);
  assert.deepEqual(labels(table).filter((l) => /^(Paragraph|Insert\[|Delete\[|Select)/.test(l)), [
    'Paragraph[Align left,Centre,Align right]', 'Insert[Row above,Row below,Column left,Column right]',
    'Delete[Delete row,Delete column,Delete table]', 'Select[Cell,Row,Table]']);
  assert.equal(table.find((i) => i.label === 'Delete').submenu[2].danger, true);
  assert.equal(table[0].disabled, 'Select some text to cut it.');
  const image = TM.build(null, { context: 'image', selected: true }, act);
  assert.deepEqual(labels(image), ['Cut', 'Copy', 'Paste', '-', 'Alt text\u2026', 'Position[Picture left,Picture centred,Picture right]', 'Delete picture', '-', 'New comment']);
  assert.equal(image[0].disabled, false);
  assert.equal(image.find((i) => i.label === 'Delete picture').danger, true);
  const noPane = TM.build(null, { context: 'text', selected: true, canCite: false }, act);
  assert.equal(noPane.find((i) => i.label === 'Insert citation\u2026').disabled, 'The citation pane is not available in this window.');
  assert.equal(noPane.find((i) => i.label === 'New comment').disabled, false);
});
