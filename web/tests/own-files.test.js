'use strict';
// What the editor itself writes into a document part opens again untouched: each kind of block
// made by the editor's own code, put in a part as a save writes it, passes the cleaner of opened
// parts with nothing taken out and comes back as the identical string.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');
const T = load('tavlen-doc.js');
const S = load('doc-sanitise.js');
const F = load('shell/formats.js');
load('formats-tavlen.js');
const O = load('outline.js');
const L = load('live.js');
const C = load('commands.js');
const Ch = load('charts.js');
const Eq = load('equations.js');
const M = load('docmodel.js');
const Main = load('main.js');
const Pg = load('paginate.js');

const vocab = () => F.vocabulary('tavlen');

function setUp(html) {
  const win = dom('<!DOCTYPE html><html><head></head><body><div id="flow" class="flow">' + (html || '') + '</div></body></html>');
  globalThis.Outline = O;
  globalThis.TavlenCharts = Ch;
  globalThis.TavlenEquations = Eq;
  globalThis.MutationObserver = win.MutationObserver;
  C.init(win.document.getElementById('flow'), win.document);
  return { win, doc: win.document, flow: win.document.getElementById('flow') };
}

// A numbered style's entry as the citation renderer gives it: its number apart from its text.
const NUMBERED_ENTRY = '<span class="csl-left-margin">[1]</span><span class="csl-right-inline">B. Brown, <span style="font-style: italic;">A Book of Hills</span>. Hill Press, 2019.</span>';

const run = (text, more) => Object.assign({ text }, more || {});
const para = (runs, more) => Object.assign({ kind: 'paragraph', style: 'Body', runs }, more || {});

// Each row: what it is, and how the editor makes it in a flow of a heading and a paragraph.
const KINDS = [
  ['a reference list made here, in an author-date style', ({ doc, flow }) => {
    const list = L.newBibliography(doc, 'apa');
    flow.appendChild(list);
    L.applyCitations(flow, doc, [], { bibliography: [{ id: 'brown', text: 'Brown, B. (2019). A Book of Hills. Hill Press.', html: 'Brown, B. (2019). <i>A Book of Hills</i>. Hill Press.' }] }, 'apa');
  }],
  ['a reference list in a numbered style', ({ doc, flow }) => {
    flow.appendChild(L.newBibliography(doc, 'ieee'));
    L.applyCitations(flow, doc, [], { bibliography: [{ id: 'brown', text: '[1] B. Brown, A Book of Hills. Hill Press, 2019.', html: NUMBERED_ENTRY }] }, 'ieee');
  }],
  ['a contents list', ({ doc, flow }) => {
    flow.insertBefore(L.newContents(doc), flow.firstChild);
    L.contents(flow, doc, () => 1);
  }],
  ['a caption', ({ doc, flow }) => {
    doc.getSelection().collapse(flow.querySelector('p'), 1);
    L.insertCaption(flow, doc, 'figure', 'The river');
    L.captions(flow, doc);
  }],
  ['an equation and a chart, as the commands make them', ({ doc, flow }) => {
    doc.getSelection().collapse(flow.querySelector('p'), 1);
    C.insertEquation('E = mc^2');
    doc.getSelection().collapse(flow.querySelector('p'), 1);
    C.insertChart({ type: 'bar', title: 'Rain', columns: ['Month', 'mm'], rows: [['May', '40'], ['June', '55']] });
  }],
  ['a sidebar and flowing columns', ({ flow }) => {
    flow.insertAdjacentHTML('beforeend', M.toFlow({ blocks: [
      { kind: 'columns', sidebar: 'left', sideBlocks: 1, rule: true, blocks: [para([run('Aside.')]), para([run('Main text.')])] },
      { kind: 'columns', count: 3, blocks: [para([run('One.')]), para([run('Two.')])] },
    ] }));
  }],
  ['content controls, form fields and fields of a Word file', ({ flow }) => {
    flow.insertAdjacentHTML('beforeend', M.toFlow({ blocks: [
      para([run('Approved '), run('\u2610', { sdt: 'sdt1', sdtPr: '<w:sdtPr><w14:checkbox><w14:checked w14:val="0"/></w14:checkbox></w:sdtPr>' }),
        run(' signed '), run('\u2002\u2002', { fld: 'fld1', fldCode: 'FORMTEXT', fldForm: '<w:ffData><w:name w:val="Name"/></w:ffData>' }),
        run(' page '), { field: 'page', text: '1' }]),
      para([run('Inside a control.', { sdt: 'sdt2' })], { sdt: 'sdt2', sdtPr: '<w:sdtPr><w:alias w:val="Notes"/></w:sdtPr>' }),
    ] }));
  }],
  ['a date field, a comment and a tracked change', ({ doc, flow }) => {
    const p = flow.querySelector('p');
    doc.getSelection().collapse(p, 1);
    C.insertDate(true, 'en');
    p.insertAdjacentHTML('beforeend', ' <span data-comment="c1">noted</span> <ins data-change="t1" data-author="Ann">added</ins><del data-change="t2" data-author="Ann">gone</del>');
  }],
];

test('every kind of block the editor writes opens again with nothing taken out, byte for byte', { skip: NO_DOM }, () => {
  for (const [what, make] of KINDS) {
    const ctx = setUp('<h1 class="s-h1" data-block-id="01K4G7QZ8B2XN6VRJ0T3YWMDPE">Methods</h1><p class="s-body">We walked.</p>');
    make(ctx);
    const part = T.fromBody(ctx.flow.innerHTML, {});
    const r = S.clean(part, vocab());
    assert.deepEqual(r.removed, [], what + ': ' + ctx.flow.innerHTML);
    assert.equal(r.html, part, what);
  }
});

test('a copy for the file never carries the view\'s focus on a comment', { skip: NO_DOM }, () => {
  const { doc, flow } = setUp('<p class="s-body"><span data-comment="c1">noted</span> and <b class="comment-active x">bold</b></p>');
  load('comments.js').focus(flow, 'c1');
  assert.equal(flow.querySelectorAll('.comment-active').length, 1);
  const copy = flow.cloneNode(true);
  const write = Main.plainWriter(Array.from(copy.childNodes), doc.createElement('div'), Pg);
  assert.equal(write(() => false), '<p class="s-body"><span data-comment="c1">noted</span> and <b class="x">bold</b></p>');
  assert.equal(flow.querySelectorAll('.comment-active').length, 1, 'the view keeps its focus');
});
