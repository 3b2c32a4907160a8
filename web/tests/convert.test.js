'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./helpers');
const C = load('convert.js');

// A page that records what the driver asked of it; `fail` names the operation that throws.
function page(to, fail, extra) {
  const calls = [];
  const state = { ready: true, manifest: {} };
  const api = {
    calls, state, fileNames: new Map(),
    invoke: async (name, args) => {
      calls.push([name, args]);
      if (name === 'convert_finish_pdf') { if (fail === 'finish') throw new Error('"x" is not a page range; write it like 1-3,5'); return 4; }
      return null;
    },
    openPath: async (id, o) => {
      calls.push(['openPath', id, o.convert]);
      o.collect.push({ kind: 'lost', what: 'the comments' });
      if (fail === 'open') throw new Error('Error: the file is damaged');
      if (fail === 'empty') state.ready = false;
    },
    writePdf: async (id, o) => { calls.push(['writePdf', id, o.convert, state.manifest.furniture && state.manifest.furniture.printBackgrounds]); if (fail === 'write') throw new Error('the browser produced no PDF'); },
    writeDocx: async (id, o) => { calls.push(['writeDocx', id, o.convert]); },
    writeQtvn: async (id) => {
      calls.push(['writeQtvn', id]);
      if (fail === 'write') throw 'disk full';
      if (fail && fail.startsWith('host:')) throw new Error(fail.slice(5));
      return fail === 'declined' ? false : {};
    },
    savingLosses: () => ({ sentences: ['Comments are not kept.', 'Charts become pictures.'] }),
    redrawCharts: () => calls.push(['redrawCharts']),
  };
  const given = { job: Object.assign({ input: 'in.qtvn', output: 'out.' + to, to, options: {} }, extra || {}),
    input: { id: 'fi', name: 'in.qtvn' }, output: { id: 'fo', name: 'out.' + to } };
  return { api, given };
}

const outcome = (api) => api.calls.find((c) => c[0] === 'convert_done')[1].outcome;
const lost = { kind: 'lost', what: 'the comments' };

test('a job runs to one outcome, its notes in the order they arose', async () => {
  const cases = [
    ['pdf', null, {}, { ok: true, pages: 4, notes: [lost] }],
    ['docx', null, {}, { ok: true, notes: [lost, { kind: 'lost', what: 'Comments are not kept.' }, { kind: 'lost', what: 'Charts become pictures.' }] }],
    ['qtvn', null, {}, { ok: true, notes: [lost] }],
    ['pdf', 'open', {}, { ok: false, error: 'Tavlen could not open in.qtvn: the file is damaged', code: 'unreadable', notes: [lost] }],
    ['pdf', 'empty', {}, { ok: false, error: 'Tavlen read nothing from in.qtvn', code: 'unreadable', notes: [lost] }],
    ['pdf', 'write', {}, { ok: false, error: 'Tavlen could not write out.pdf: the browser produced no PDF', code: 'export', notes: [lost] }],
    ['pdf', 'finish', {}, { ok: false, error: 'Tavlen could not write out.pdf: "x" is not a page range; write it like 1-3,5', code: 'export', notes: [lost] }],
    ['qtvn', 'write', {}, { ok: false, error: 'Tavlen could not write out.qtvn: disk full', code: 'export', notes: [lost] }],
    ['qtvn', 'declined', {}, { ok: false, error: 'Tavlen could not write out.qtvn: the document was not written', code: 'export', notes: [lost] }],
    // The host's sentence names the path again, made absolute: the outcome names it once.
    ['qtvn', 'host:cannot write /home/a/out.qtvn: Read-only file system', {}, { ok: false, error: 'Tavlen could not write out.qtvn: Read-only file system', code: 'export', notes: [lost] }],
    ['qtvn', 'host:cannot write out.qtvn: No space left on device', {}, { ok: false, error: 'Tavlen could not write out.qtvn: No space left on device', code: 'export', notes: [lost] }],
    // Another file's name, or a name that only ends the same way, stays as the host said it.
    ['qtvn', 'host:cannot write /tmp/x.tmp: Permission denied', {}, { ok: false, error: 'Tavlen could not write out.qtvn: cannot write /tmp/x.tmp: Permission denied', code: 'export', notes: [lost] }],
    ['qtvn', 'host:cannot write /a/about.qtvn: Permission denied', {}, { ok: false, error: 'Tavlen could not write out.qtvn: cannot write /a/about.qtvn: Permission denied', code: 'export', notes: [lost] }],
  ];
  for (const [to, fail, extra, want] of cases) {
    const { api, given } = page(to, fail, extra);
    await C.run(given, api);
    assert.deepEqual(outcome(api), want, to + ' ' + fail);
    assert.equal(api.fileNames.get('fi'), 'in.qtvn');
    assert.equal(api.fileNames.get('fo'), 'out.' + to);
  }
});

test('backgrounds set the manifest only when the job says true or false', async () => {
  for (const [backgrounds, want] of [[true, true], [false, false], [undefined, undefined], [null, undefined]]) {
    const { api, given } = page('pdf', null, { options: { backgrounds } });
    await C.run(given, api);
    assert.equal(api.calls.find((c) => c[0] === 'writePdf')[3], want, String(backgrounds));
  }
});

test('the output is written only once the page has made ready for what it writes, after the open', async () => {
  for (const [to, write] of [['pdf', 'writePdf'], ['docx', 'writeDocx'], ['qtvn', 'writeQtvn']]) {
    const { api, given } = page(to, null);
    let release;
    const held = new Promise((r) => { release = r; });
    api.beforeOutput = async (what) => { api.calls.push(['beforeOutput', what]); await held; api.calls.push(['ready']); };
    const running = C.run(given, api);
    await new Promise((r) => setTimeout(r, 10));
    assert.equal(api.calls.some((c) => c[0] === write), false, to + ': written before the page was ready');
    release();
    await running;
    const names = api.calls.map((c) => c[0]);
    assert.deepEqual(api.calls.find((c) => c[0] === 'beforeOutput'), ['beforeOutput', to], to);
    assert.ok(names.indexOf('openPath') < names.indexOf('beforeOutput') && names.indexOf('ready') < names.indexOf(write), to + ': ' + names.join(' '));
    assert.equal(outcome(api).ok, true, to);
  }
});

test('a refused report is the caller\'s to handle', async () => {
  const { api, given } = page('qtvn', null);
  api.invoke = async () => { throw new Error('cannot write the result r.json: No such file or directory'); };
  await assert.rejects(C.run(given, api), /cannot write the result/);
});

test('sentence: the message, the text, or "unknown error", without "Error: "', () => {
  assert.equal(C.sentence(new Error('Error: boom')), 'boom');
  assert.equal(C.sentence('plain'), 'plain');
  assert.equal(C.sentence(undefined), 'unknown error');
  assert.equal(C.sentence(new Error('')), 'Error');
});
