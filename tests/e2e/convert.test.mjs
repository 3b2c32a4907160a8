// Conversion jobs through the real binary under the test's virtual display: "--convert JOB
// --result OUT" opens the input in the editor's (hidden) window, writes the output with the
// code of Save as and Export, writes the outcome and exits; refused jobs exit at once.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { binary, missing, folders, startEditor, endEditor, until, toasts, writeDocx, docxPart, saveAsWord } from './session.mjs';
import { longFlow } from './longdoc.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const BROWSER = path.join(here, 'chromium-no-sandbox.sh');
const CORPUS = path.join(process.env.TAVLEN_SHARED_DIR || path.join(here, '..', '..', '..', 'shared'), 'corpus', 'docx');
const skip = missing || (fs.existsSync('/usr/lib/chromium/chromium') ? false : 'Debian chromium is not installed')
  || (fs.existsSync(CORPUS) ? false : 'the shared corpus is not here');
const tool = (cmd, args, opts) => execFileSync(cmd, args, { encoding: 'utf8', ...opts });
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-convert-'));

// Runs one job; answers the exit status, the result file's text (null without one), and whether a
// window of the program was ever seen on the display while it ran.
async function convert(job, options = {}) {
  const name = options.name || 'job';
  const jobPath = path.join(dir, name + '.json');
  const result = path.join(dir, name + '.result.json');
  fs.rmSync(result, { force: true });
  fs.writeFileSync(jobPath, typeof job === 'string' ? job : JSON.stringify(job));
  const f = folders();
  const child = spawn(binary, ['--convert', jobPath, '--result', result], {
    env: { ...process.env, ...f.env, TAVLEN_BROWSER: BROWSER, ...(options.env || {}) }, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  let seen = false;
  const watch = setInterval(() => {
    try {
      const tree = tool('xwininfo', ['-root', '-tree'], { stdio: ['ignore', 'pipe', 'ignore'] });
      if (/"[^"]*Tavlen[^"]*": \(/.test(tree)) seen = true;
    } catch { /* the display is busy: the next look will tell */ }
  }, 100);
  const status = await new Promise((resolve) => {
    const timer = setTimeout(() => { child.kill('SIGKILL'); resolve('timeout'); }, 120000);
    child.on('exit', (code) => { clearTimeout(timer); resolve(code); });
  });
  clearInterval(watch);
  fs.rmSync(f.home, { recursive: true, force: true });
  return { status, result: fs.existsSync(result) ? fs.readFileSync(result, 'utf8') : null, seen, stderr };
}

const job = (input, output, from, to, extra) => Object.assign({ version: 1, input, output, from, to, hidden_window: true }, extra || {});
const qtvn = path.join(dir, 'Long.qtvn');

test('a long document saved from the editor as the conversions\' input', { skip, timeout: 120000 }, async () => {
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: qtvn });
  try {
    const pages = await session.driver.execute(`document.getElementById('doc-frame').contentDocument.getElementById('flow').innerHTML = arguments[0];
      window.Tavlen.repaginate(); return window.Tavlen.pages();`, [longFlow(8, 3)]);
    assert.ok(pages >= 6, `pages ${pages}`);
    await session.driver.executeAsync(`const done = arguments[0]; window.Tavlen.save(true).then(done, (e) => done(String(e)));`);
    await until(() => fs.existsSync(qtvn), 20000, 'the saved document');
  } finally {
    await endEditor(session);
  }
});

test('qtvn to pdf keeps the pages asked for, in a window that is never shown', { skip, timeout: 180000 }, async () => {
  const out = path.join(dir, 'cut.pdf');
  const r = await convert(job(qtvn, out, 'qtvn', 'pdf', { options: { pages: '1-3,5' } }));
  assert.equal(r.status, 0, r.stderr);
  assert.equal(r.result, '{"ok":true,"pages":4,"notes":[],"error":null,"code":null,"outputs":[]}');
  assert.equal(tool('qpdf', ['--show-npages', out]).trim(), '4');
  tool('qpdf', ['--check', out]);
  assert.equal(r.seen, false, 'a window was mapped');
  // A page range that is not one fails the job only after printing: the whole PDF stays.
  const whole = path.join(dir, 'whole.pdf');
  const bad = await convert(job(qtvn, whole, 'qtvn', 'pdf', { options: { pages: '0' } }), { name: 'badrange' });
  assert.equal(bad.status, 1, bad.stderr);
  const o = JSON.parse(bad.result);
  assert.deepEqual([o.ok, o.code, o.error], [false, 'export', `Tavlen could not write ${whole}: "0" is not a page range; write it like 1-3,5`]);
  assert.ok(Number(tool('qpdf', ['--show-npages', whole]).trim()) > 4, 'the whole PDF stays');
  // The same job with a visible window: the watch sees it (so it can tell).
  const shown = await convert(job(qtvn, path.join(dir, 'shown.pdf'), 'qtvn', 'pdf', { hidden_window: false }), { name: 'shown' });
  assert.equal(shown.status, 0, shown.stderr);
  assert.equal(shown.seen, true);
});

// A tmpfs over a fresh folder (root only): answers the folder, or why it could not be mounted.
function smallDisk(name, size) {
  const at = path.join(dir, name);
  fs.mkdirSync(at, { recursive: true });
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', `size=${size},mode=0755`, 'tmpfs', at], { stdio: 'pipe' });
  } catch (e) {
    return { refused: String(e.stderr || e.message).trim() || 'mount failed' };
  }
  return { at, end: () => execFileSync('umount', ['-l', at]) };
}

test('a PDF job onto a full disk or into a read-only folder keeps the old PDF, says what the system said and leaves nothing', { skip, timeout: 240000 }, async (t) => {
  const old = path.join(dir, 'cut.pdf');  // the first PDF test's, a few pages
  const cases = [['full', '', 'No space left on device'], ['read-only', 'ro', 'Read-only file system']];
  for (const [name, remount, said] of cases) {
    const disk = smallDisk('disk-' + name, '64k');
    if (disk.refused) { t.skip('cannot mount a small tmpfs here (' + disk.refused + '); run as root'); return; }
    try {
      const out = path.join(disk.at, 'report.pdf');
      fs.writeFileSync(out, 'the PDF that was here');
      if (remount) execFileSync('mount', ['-o', 'remount,ro', disk.at]);
      const r = await convert(job(qtvn, out, 'qtvn', 'pdf', { overwrite: true }), { name: 'disk' });
      assert.equal(r.status, 1, name + ': ' + r.stderr);
      const o = JSON.parse(r.result);
      assert.deepEqual([o.ok, o.code, o.error], [false, 'export', `Tavlen could not write ${out}: ${said}`], name);
      assert.equal(fs.readFileSync(out, 'utf8'), 'the PDF that was here', name);
      assert.deepEqual(fs.readdirSync(disk.at), ['report.pdf'], name);
    } finally {
      disk.end();
    }
  }
  assert.ok(fs.statSync(old).size > 64 * 1024, 'the printed document is bigger than the disk');
});

test('qtvn to docx writes a Word file another program reads', { skip, timeout: 180000 }, async () => {
  const out = path.join(dir, 'Long.docx');
  const r = await convert(job(qtvn, out, 'qtvn', 'docx'));
  assert.equal(r.status, 0, r.stderr);
  const outcome = JSON.parse(r.result);
  assert.deepEqual([outcome.ok, outcome.pages, outcome.code], [true, null, null]);
  assert.ok(outcome.notes.every((n) => n.kind === 'lost'), r.result);
  const office = fs.existsSync('/usr/bin/soffice');
  if (office) {
    const od = path.join(dir, 'office');
    tool('soffice', ['--headless', `-env:UserInstallation=file://${od}/profile`, '--convert-to', 'pdf', '--outdir', od, out], { stdio: 'ignore', timeout: 120000 });
    assert.ok(+tool('qpdf', ['--show-npages', path.join(od, 'Long.pdf')]).trim() >= 4);
  }
});

test('docx to pdf and docx to qtvn, the import\'s notices as lost notes', { skip, timeout: 180000 }, async () => {
  const input = path.join(CORPUS, 'pandoc', 'comments.docx');
  const pdf = await convert(job(input, path.join(dir, 'comments.pdf'), 'docx', 'pdf'));
  assert.equal(pdf.status, 0, pdf.stderr);
  const o = JSON.parse(pdf.result);
  assert.equal(o.ok, true);
  assert.equal(o.pages, +tool('qpdf', ['--show-npages', path.join(dir, 'comments.pdf')]).trim());
  // The same file with a read-only password, which the import says it did not keep.
  const locked = path.join(dir, 'locked');
  fs.mkdirSync(path.join(locked, 'word'), { recursive: true });
  fs.copyFileSync(input, path.join(dir, 'locked.docx'));
  tool('unzip', ['-o', '-q', path.join(dir, 'locked.docx'), 'word/settings.xml', '-d', locked]);
  const settings = path.join(locked, 'word', 'settings.xml');
  fs.writeFileSync(settings, fs.readFileSync(settings, 'utf8').replace(/(<w:settings[^>]*>)/, '$1<w:writeProtection w:recommended="1"/>'));
  tool('zip', ['-q', path.join(dir, 'locked.docx'), 'word/settings.xml'], { cwd: locked });
  const back = await convert(job(path.join(dir, 'locked.docx'), path.join(dir, 'comments.qtvn'), 'docx', 'qtvn'));
  assert.equal(back.status, 0, back.stderr);
  const q = JSON.parse(back.result);
  assert.deepEqual([q.ok, q.pages], [true, null]);
  assert.ok(q.notes.some((n) => n.what === "Word's read-only password was not kept"), back.result);
  assert.ok(q.notes.every((n) => n.kind === 'lost' && typeof n.what === 'string' && n.what.length), back.result);
  assert.ok(fs.statSync(path.join(dir, 'comments.qtvn')).size > 0);
});

// A small Word file: its body paragraphs, and a header part when given.
function smallDocx(file, body, header) {
  const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';
  const rel = (id, type, target) => `<Relationship Id="${id}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/${type}" Target="${target}"/>`;
  const parts = {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
      + '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
      + (header ? '<Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>' : '') + '</Types>',
    '_rels/.rels': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${rel('rId1', 'officeDocument', 'word/document.xml')}</Relationships>`,
    'word/_rels/document.xml.rels': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
      + (header ? rel('rId7', 'header', 'header1.xml') : '') + '</Relationships>',
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document ${W}><w:body>${body}<w:sectPr>`
      + (header ? '<w:headerReference w:type="default" r:id="rId7"/>' : '') + '<w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>',
  };
  if (header) parts['word/header1.xml'] = `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr ${W}>${header}</w:hdr>`;
  writeDocx(file, parts);
}

test('docx to qtvn to docx: a file nothing was done to goes back as it came, part for part', { skip, timeout: 300000 }, async () => {
  const para = (text) => `<w:p><w:r><w:t>${text}</w:t></w:r></w:p>`;
  const page = '<w:p><w:pPr><w:jc w:val="right"/></w:pPr><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> PAGE </w:instrText></w:r>'
    + '<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>';
  // Twelve sections: the package reads its manifest back with the keys sorted ("ws10" before "ws2").
  let sections = '';
  for (let i = 1; i < 12; i++) sections += `<w:p><w:pPr><w:sectPr><w:pgSz w:w="${11000 + 100 * i}" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:pPr><w:r><w:t>Part ${i}</w:t></w:r></w:p>`;
  const cases = [
    // The page number stands in the header and there is no footer: the package must not open with one.
    ['page number in the header', (file) => smallDocx(file, para('A report.'), page)],
    ['twelve sections', (file) => smallDocx(file, sections + para('The end.'))],
    // Each save stamps the citations part anew with when it was resolved.
    ['reference-manager citations', (file) => fs.copyFileSync(path.join(CORPUS, 'pandoc', 'zotero_citations.docx'), file)],
    // Numbered headings: the manifest's heading numbers come back with their keys in another order.
    ['numbered headings', (file) => fs.copyFileSync(path.join(CORPUS, 'pandoc', '0_level_headers.docx'), file)],
  ];
  // Each part's digest by name.
  const digests = (file) => JSON.parse(tool('python3', ['-c', 'import sys, json, zipfile, hashlib; z = zipfile.ZipFile(sys.argv[1]); print(json.dumps({n: hashlib.sha256(z.read(n)).hexdigest() for n in z.namelist()}))', file]));
  for (const [name, make] of cases) {
    const slug = name.replace(/[^a-z]+/g, '-');
    const input = path.join(dir, slug + '.docx');
    make(input);
    const mid = await convert(job(input, path.join(dir, slug + '.qtvn'), 'docx', 'qtvn'), { name: slug + '-in' });
    assert.equal(mid.status, 0, name + ': ' + mid.stderr + mid.result);
    const out = path.join(dir, slug + '.back.docx');
    const back = await convert(job(path.join(dir, slug + '.qtvn'), out, 'qtvn', 'docx'), { name: slug + '-out' });
    assert.equal(back.status, 0, name + ': ' + back.stderr + back.result);
    // The package's own properties, root relationships and content types are written afresh; every other part is the file's.
    const [was, now] = [digests(input), digests(out)];
    for (const part of Object.keys(was).filter((n) => !/^(docProps\/|_rels\/\.rels$|\[Content_Types\]\.xml$)/.test(n))) {
      if (now[part] !== was[part] && part.endsWith('.xml')) assert.equal(docxPart(out, part), docxPart(input, part), name + ': ' + part);
      assert.equal(now[part], was[part], name + ': ' + part);
    }
  }
});

test('docx on three papers to pdf: every run printed by the one browser started with the job, nothing of it left', { skip, timeout: 180000 }, async () => {
  const input = path.join(dir, 'sections.docx');
  tool('python3', [path.join(here, 'word_sections_fixture.py'), input]);
  const out = path.join(dir, 'sections.pdf');
  // The job's own temporary folder: the browser's private folder and profile must be gone from it.
  const tmp = fs.mkdtempSync(path.join(dir, 'tmp-'));
  const r = await convert(job(input, out, 'docx', 'pdf'), { name: 'sections', env: { TMPDIR: tmp, TAVLEN_STEP_TIMES: '1' } });
  assert.equal(r.status, 0, r.stderr);
  const o = JSON.parse(r.result);
  assert.equal(o.ok, true, r.result);
  tool('qpdf', ['--check', out]);
  assert.equal(+tool('qpdf', ['--show-npages', out]).trim(), o.pages);
  // One browser for the job, started before the page asked for the job, and all runs in it.
  const steps = r.stderr.split('\n').filter((l) => l.startsWith('tavlen-step ')).map((l) => l.split(' ')[1]);
  assert.equal(steps.filter((s) => s === 'browser_start').length, 1, steps.join(' '));
  assert.ok(steps.indexOf('browser_start') < steps.indexOf('convert_job_begin'), steps.join(' '));
  assert.ok(steps.filter((s) => s === 'browser_printed').length >= 3, steps.join(' '));
  const sizes = tool('pdfinfo', ['-f', '1', '-l', String(o.pages), out]).split('\n').filter((l) => /^Page +\d+ size:/.test(l))
    .map((l) => /size: +([\d.]+) x ([\d.]+)/.exec(l).slice(1).map((x) => Math.round(+x)).join('x'));
  assert.equal(sizes.length, o.pages);
  for (const paper of ['595x842', '842x595', '612x792']) assert.ok(sizes.includes(paper), `${paper} in ${sizes}`);
  const text = tool('pdftotext', [out, '-']);
  assert.match(text, /Sections report/);
  assert.match(text, /The quick brown fox jumps over the lazy dog/);
  const info = tool('pdfinfo', [out]);
  assert.match(info, /Producer: +.*Tavlen/);
  assert.match(info, /ModDate: +\S/);
  assert.deepEqual(fs.readdirSync(tmp), []);
  assert.ok(!tool('ps', ['-eo', 'args']).includes(tmp), 'a browser of the job still runs');
});

// A Word file whose first line is set in a face of its own above pages of body text in a Word
// font with a stand-in: the job lays nothing out on opening and never focuses its window.
function facesDocx(file) {
  const ns = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
  const run = (font, text, bold) => `<w:r><w:rPr><w:rFonts w:ascii="${font}" w:hAnsi="${font}"/>${bold ? '<w:b/>' : ''}</w:rPr><w:t xml:space="preserve">${text}</w:t></w:r>`;
  const words = 'planning review season numbers compare gather questions figures support rhythm '.repeat(9);
  const paras = [`<w:p>${run('Liberation Mono', 'Faces report', true)}</w:p>`];
  for (let i = 0; i < 60; i++) paras.push(`<w:p>${run('Calibri', `${i + 1}. ${words}`)}</w:p>`);
  writeDocx(file, {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8"?><w:document ${ns}><w:body>${paras.join('')}</w:body></w:document>`,
  });
}

// A package's document and manifest, its block ids numbered in order of appearance.
function packageOf(file) {
  const out = tool('python3', ['-c', `import sys, json, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(json.dumps({'html': z.read('content/document.html').decode('utf-8'), 'manifest': json.loads(z.read('manifest.json'))}))`, file]);
  const p = JSON.parse(out);
  const ids = new Map();
  p.html = p.html.replace(/\b01[0-9A-HJKMNP-TV-Z]{24}\b/g, (id) => { if (!ids.has(id)) ids.set(id, 'id' + ids.size); return ids.get(id); });
  return p;
}

test('a job writes what the editor writes from the same Word file: the PDF page for page, the package but for its page index', { skip, timeout: 300000 }, async () => {
  const input = path.join(dir, 'faces.docx');
  facesDocx(input);
  const jobPdf = path.join(dir, 'faces-job.pdf');
  const jobQtvn = path.join(dir, 'faces-job.qtvn');
  for (const [out, to] of [[jobPdf, 'pdf'], [jobQtvn, 'qtvn']]) {
    const r = await convert(job(input, out, 'docx', to), { name: 'faces-' + to });
    assert.equal(r.status, 0, r.stderr);
    assert.equal(JSON.parse(r.result).ok, true, r.result);
  }
  const editorPdf = path.join(dir, 'faces-editor.pdf');
  const editorQtvn = path.join(dir, 'faces-editor.qtvn');
  const laidOut = `return !!(window.Tavlen && window.Tavlen.pages() > 2 && document.getElementById('doc-frame').contentDocument.fonts.status === 'loaded');`;
  for (const target of [editorPdf, editorQtvn]) {
    const session = await startEditor({ TAVLEN_BROWSER: BROWSER, TAVLEN_TEST_SAVE_AS: target }, { args: [input], ready: laidOut, readyTimeout: 60000 });
    try {
      const { driver } = session;
      if (target === editorPdf) {
        await driver.execute(`document.getElementById('toast-container').textContent = '';
          document.querySelector('.ribbon-tab[data-tab="file"]').click();
          document.querySelector('.backstage-item[data-page="export"]').click();
          document.getElementById('btn-export-pdf').click(); return true;`);
        const said = await until(async () => (await toasts(driver)).find((t) => t.startsWith('Saved ') || /PDF|browser/.test(t) && !t.startsWith('Rendering')), 60000, 'the export');
        assert.ok(said.startsWith('Saved '), said);
      } else {
        await saveAsWord(driver, target);
      }
    } finally {
      await endEditor(session);
    }
  }
  const pages = +tool('qpdf', ['--show-npages', jobPdf]).trim();
  assert.ok(pages > 2, `pages ${pages}`);
  assert.equal(pages, +tool('qpdf', ['--show-npages', editorPdf]).trim());
  tool('qpdf', ['--check', jobPdf]);
  assert.equal(tool('pdftotext', [jobPdf, '-']), tool('pdftotext', [editorPdf, '-']));
  const a = packageOf(jobQtvn), b = packageOf(editorQtvn);
  assert.equal(a.html, b.html);
  // The selected face is the first line's, where opening puts the caret.
  assert.deepEqual(a.manifest.layout.fonts, b.manifest.layout.fonts);
  assert.match(a.manifest.layout.fonts[0].requested, /Liberation Mono/);
  assert.ok(Array.isArray(b.manifest.layout.pages) && b.manifest.layout.pages.length > 2, JSON.stringify(b.manifest.layout));
  assert.equal(a.manifest.layout.pages, undefined, 'a job that laid nothing out gives no page index');
});

// The print reads the program's own faces from the files it stages beside the page: a browser
// that sees one unrelated installed face still prints the document in them, never in that one.
test('a pdf job prints in the faces staged beside the page, with no installed face of the document to fall back on', { skip, timeout: 180000 }, async () => {
  const input = path.join(dir, 'staged-faces.docx');
  facesDocx(input);
  const bare = path.join(dir, 'no-faces');
  fs.mkdirSync(bare, { recursive: true });
  fs.copyFileSync('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf', path.join(bare, 'DejaVuSans.ttf'));
  const conf = path.join(bare, 'fonts.conf');
  fs.writeFileSync(conf, `<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig><dir>${bare}</dir><cachedir>${bare}/cache</cachedir></fontconfig>`);
  const wrapper = path.join(bare, 'browser.sh');
  fs.writeFileSync(wrapper, `#!/bin/sh\nFONTCONFIG_FILE='${conf}' exec '${BROWSER}' "$@"\n`, { mode: 0o755 });
  const outs = {};
  for (const [name, browser] of [['usual', BROWSER], ['bare', wrapper]]) {
    outs[name] = path.join(dir, `staged-faces-${name}.pdf`);
    const r = await convert(job(input, outs[name], 'docx', 'pdf'), { name: 'staged-' + name, env: { TAVLEN_BROWSER: browser } });
    assert.equal(r.status, 0, r.stderr);
    assert.equal(JSON.parse(r.result).ok, true, r.result);
  }
  tool('qpdf', ['--check', outs.bare]);
  const faces = (pdf) => tool('pdffonts', [pdf]).split('\n').slice(2).filter((l) => l.trim()).map((l) => l.split(/\s+/)[0].replace(/^[A-Z]{6}\+/, '')).sort();
  assert.deepEqual(faces(outs.bare), faces(outs.usual));
  assert.deepEqual(faces(outs.bare), ['Carlito', 'LiberationMono-Bold']);
  assert.equal(tool('qpdf', ['--show-npages', outs.bare]), tool('qpdf', ['--show-npages', outs.usual]));
});

test('a PDF page\'s text ends above its bottom margin and its page holds Word\'s lines where lines are a fraction of a pixel high', { skip, timeout: 180000 }, async () => {
  // Cambria 11pt at 1.15 lines: 19.8px a line. Paragraphs of four lines cut at every page's foot.
  const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
  const text = 'Lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor. '.repeat(4);
  const body = Array.from({ length: 50 }, (_, i) => `<w:p><w:r><w:t>${i} ${text}</w:t></w:r></w:p>`).join('');
  const file = path.join(dir, 'fractional lines.docx');
  writeDocx(file, {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/_rels/document.xml.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>',
    'word/styles.xml': `<?xml version="1.0" encoding="UTF-8"?><w:styles ${W}><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Cambria" w:hAnsi="Cambria"/><w:sz w:val="22"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="200" w:line="276" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults></w:styles>`,
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document ${W}><w:body>${body}<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>`,
  });
  const out = path.join(dir, 'fractional lines.pdf');
  const r = await convert(job(file, out, 'docx', 'pdf'), { name: 'fractional' });
  assert.equal(r.status, 0, r.stderr);
  const pages = Number(tool('qpdf', ['--show-npages', out]).trim());
  assert.ok(pages >= 4, `pages ${pages}`);
  // The lowest word of each page, in points: the margin's edge is 792 - 72.
  const lowest = [];
  for (let p = 1; p <= pages; p++) {
    const words = [...tool('pdftotext', ['-bbox', '-f', String(p), '-l', String(p), out, '-']).matchAll(/yMax="([\d.]+)"/g)];
    lowest.push(Math.max(...words.map((m) => Number(m[1]))));
  }
  for (const y of lowest) assert.ok(y <= 720.5, JSON.stringify(lowest));
  // And the pages hold what Word's do: paragraphs of four 14.85pt lines and 10pt after, nine to
  // the 648pt of a page (the tenth would leave one line alone), where 19px lines held ten.
  assert.equal(pages, 6);
  for (let p = 1; p <= pages; p++) {
    const first = tool('pdftotext', ['-f', String(p), '-l', String(p), out, '-']).trim().split(/\s+/)[0];
    assert.equal(first, String(9 * (p - 1)), `page ${p}`);
  }
});

test('a PDF keeps each line of a figure list on one line: its page number at the right stop stays beside its text, however the printing browser sets the letters', { skip, timeout: 180000 }, async () => {
  // Arial 11pt, a dotted right stop at the column's edge, the number after it: the page fills the
  // line to the stop, and the printing browser set some of these texts a few pixels wider.
  const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
  const titles = ['Qualitätsmerkmale ISO/IEC 25010 (Eigene Abbildung)', 'Allegemeiner Aufbau der Tuschi (Eigene Abbildung)',
    'Abbildung Tuschi Frontend (Eigene Abbildung)', 'Protokoll der Usability-Tests (Eigene Tabelle)', 'containsFile Funktion',
    'FileTable', 'FileTableRow', 'Buttonhandler FileTableRow', 'transfer Funktion', 'Element zum Hochladen von Dateien'];
  const line = (t, i) => `<w:p><w:pPr><w:tabs><w:tab w:val="right" w:leader="dot" w:pos="9628"/></w:tabs><w:jc w:val="both"/></w:pPr>` +
    `<w:r><w:t xml:space="preserve">Abbildung ${i + 1}: ${t}</w:t></w:r><w:r><w:tab/></w:r><w:r><w:t>${i + 12}</w:t></w:r></w:p>`;
  const file = path.join(dir, 'figure list.docx');
  writeDocx(file, {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/_rels/document.xml.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>',
    'word/styles.xml': `<?xml version="1.0" encoding="UTF-8"?><w:styles ${W}><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial"/><w:sz w:val="22"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="0" w:line="360" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults></w:styles>`,
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document ${W}><w:body>${titles.map(line).join('')}<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1418" w:right="1134" w:bottom="1418" w:left="1134" w:header="709" w:footer="709" w:gutter="0"/></w:sectPr></w:body></w:document>`,
  });
  const out = path.join(dir, 'figure list.pdf');
  const r = await convert(job(file, out, 'docx', 'pdf'), { name: 'figure list' });
  assert.equal(r.status, 0, r.stderr);
  const words = [...tool('pdftotext', ['-bbox', out, '-']).matchAll(/yMin="([\d.]+)"[^>]*>([^<]*)</g)].map((m) => [Number(m[1]), m[2]]);
  const tops = new Set(words.map(([y]) => Math.round(y)));
  // One line a title: its words and its number share their top.
  assert.equal(tops.size, titles.length, JSON.stringify(words.filter(([, w]) => /^\d+$/.test(w))));
});

test('a PDF sets the lines beside a picture with room on both sides in both its gaps, each gap spread to its edges', { skip, timeout: 120000 }, async () => {
  const file = path.join(dir, 'both sides.docx');
  execFileSync('python3', [path.join(here, 'word_look_fixture.py'), 'both_sides', file]);
  const out = path.join(dir, 'both sides.pdf');
  const r = await convert(job(file, out, 'docx', 'pdf'), { name: 'both sides' });
  assert.equal(r.status, 0, r.stderr);
  const words = [...tool('pdftotext', ['-bbox', '-f', '1', '-l', '1', out, '-']).matchAll(/xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)"/g)]
    .map((m) => ({ x0: Number(m[1]), y: Math.round(Number(m[2])), x1: Number(m[3]) }));
  const lines = new Map();
  for (const w of words) { if (!lines.has(w.y)) lines.set(w.y, []); lines.get(w.y).push(w); }
  // A4 with inch margins: the column from 72 to 523.3 pt, the picture 85 pt wide in its middle and
  // the text 7.5 pt off its sides.
  const left = (595.3 - 85) / 2 - 7.5, right = (595.3 + 85) / 2 + 7.5, edge = 523.3;
  const beside = Array.from(lines.values()).map((l) => l.sort((a, b) => a.x0 - b.x0))
    .filter((l) => l.some((w) => w.x1 <= left + 1) && l.some((w) => w.x0 >= right - 1) && !l.some((w) => w.x1 > left + 1 && w.x0 < right - 1));
  // 127.5 pt of picture: ten lines of its two paragraphs beside it.
  assert.ok(beside.length >= 9, JSON.stringify(Array.from(lines.values())));
  const spread = beside.filter((l) => {
    const a = l.filter((w) => w.x1 <= left + 1), b = l.filter((w) => w.x0 >= right - 1);
    return Math.abs(a[a.length - 1].x1 - left) < 2 && Math.abs(b[0].x0 - right) < 2 && Math.abs(b[b.length - 1].x1 - edge) < 3;
  });
  // A paragraph's last line is not spread.
  assert.ok(spread.length >= beside.length - 2, JSON.stringify(beside));
});

test('refused jobs: exact result bytes and exit 1, before any window', { skip, timeout: 120000 }, async () => {
  const existing = path.join(dir, 'exists.pdf');
  fs.writeFileSync(existing, 'x');
  const cases = [
    [job(qtvn, path.join(dir, 'x.docx'), 'docx', 'docx'), 'job', 'Tavlen does not convert docx to docx'],
    [job(qtvn, existing, 'qtvn', 'pdf'), 'exists', `${existing} exists`],
  ];
  for (const [j, code, error] of cases) {
    const r = await convert(j, { name: 'refused' });
    assert.equal(r.status, 1);
    assert.equal(r.result, JSON.stringify({ ok: false, pages: null, notes: [], error, code, outputs: [] }));
    assert.equal(r.seen, false);
  }
  const nobrowser = await convert(job(qtvn, path.join(dir, 'z.pdf'), 'qtvn', 'pdf'), { name: 'nobrowser', env: { TAVLEN_BROWSER: '/nonexistent/chromium' } });
  assert.equal(nobrowser.status, 1);
  assert.equal(JSON.parse(nobrowser.result).code, 'no-browser');
  // A missing input is the page's refusal: "unreadable", and still exit 1.
  const gone = await convert(job(path.join(dir, 'missing.qtvn'), path.join(dir, 'm.docx'), 'qtvn', 'docx'), { name: 'gone' });
  assert.equal(gone.status, 1, gone.stderr);
  const o = JSON.parse(gone.result);
  assert.equal(o.code, 'unreadable');
  assert.ok(o.error.startsWith('Tavlen could not open ' + path.join(dir, 'missing.qtvn') + ': '), o.error);
});
