// The citation library through the bridge: the first cite command of a fresh account
// makes the default library; a BibTeX file chosen in the (scripted) dialog is imported
// and listed in author, year, title order.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startEditor, endEditor, missing } from './session.mjs';

const BIB = `@article{zed, author = {Zed, Ann}, title = {Later work}, year = 2001, doi = {10.1000/zed}}
@book{smith, author = {Smith, Al}, title = {Alpha}, year = 2020}
@book{team, author = {smith, Bo and Jones, C. and Lee, D.}, title = {beta}, year = 2020}
@misc{ , title = {Keyless}}
`;

test('a chosen BibTeX file is imported into a new default library and listed', { skip: missing, timeout: 90000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-cite-'));
  const bib = path.join(dir, 'refs.bib');
  fs.writeFileSync(bib, BIB);
  const session = await startEditor({ TAVLEN_TEST_OPEN: bib });
  const { driver, base } = session;
  try {
    const library = path.join(base.data, 'olvar', 'Default.olvr');
    assert.equal(fs.existsSync(library), false);
    const answers = await driver.executeAsync(`const done = arguments[arguments.length - 1];
      (async () => {
        const invoke = window.QueltBridge.invoke;
        const first = await invoke('cite_list', {});
        const before = await invoke('cite_library', {});
        const picked = await invoke('pick_file', { name: 'BibTeX', extensions: ['bib'] });
        const imported = await invoke('cite_import_bibtex', { id: picked.id });
        const list = await invoke('cite_list', {});
        const after = await invoke('cite_library', {});
        let refused = null;
        try { await invoke('cite_import_bibtex', { id: 'f00000000000000000000000000000000' }); } catch (e) { refused = e; }
        // Key order as the host wrote it (WebDriver does not keep it on the way back).
        const keys = list.map((w) => Object.keys(w).join(','));
        return { first, before, imported, list, after, refused, keys };
      })().then(done, (e) => done({ error: String(e && e.message || e) }));`);
    assert.equal(answers.error, undefined, answers.error);
    assert.deepEqual(answers.first, []);
    assert.equal(answers.before.path, library);
    assert.equal(answers.before.works, 0);
    assert.match(answers.before.id, /^[0-9A-HJKMNP-TV-Z]{26}$/);
    assert.ok(fs.existsSync(path.join(library, 'library.json')));
    assert.deepEqual(answers.imported, { added: 4, problems: ['Problem { line: 4, what: "@misc with no citation key" }'] });
    assert.deepEqual(answers.list.map((w) => w.inline),
      ['(no author, no date)', '(Smith, 2020)', '(smith et al., 2020)', '(Zed, 2001)']);
    assert.deepEqual(answers.list.map((w) => w.title), ['Keyless', 'Alpha', 'beta', 'Later work']);
    for (const k of answers.keys) assert.equal(k, 'id,title,author,year,inline');
    assert.equal(answers.after.works, 4);
    assert.equal(answers.after.id, answers.before.id);
    assert.equal(answers.refused, 'Tavlen did not open or choose that file in this window, so it will not read or write it. Open the file again, or use Save as.');
    // One log, this device's, holding the import as whole lines.
    const logs = fs.readdirSync(path.join(library, 'log'));
    assert.equal(logs.length, 1);
    const lines = fs.readFileSync(path.join(library, 'log', logs[0]), 'utf8').split('\n');
    assert.equal(lines.pop(), '');
    for (const line of lines) JSON.parse(line);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
