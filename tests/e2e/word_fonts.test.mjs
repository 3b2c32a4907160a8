// A Word file set in Calibri, opened on a machine without Calibri, lays out in the
// metric-compatible face the program ships (Carlito): same widths, same line breaks.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { missing, startEditor, endEditor } from './session.mjs';

const MAKE = `
import sys, zipfile
W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
def run(font, text):
    return ('<w:r><w:rPr><w:rFonts w:ascii="%s" w:hAnsi="%s"/></w:rPr><w:t>%s</w:t></w:r>' % (font, font, text))
body = ''.join('<w:p>%s</w:p>' % run(f, t) for f, t in [('Calibri', 'Set in Calibri, drawn in its stand-in.'), ('Arial Narrow', 'Narrow text.')])
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('[Content_Types].xml', '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
    z.writestr('_rels/.rels', '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
    z.writestr('word/document.xml', '<?xml version="1.0"?><w:document xmlns:w="%s"><w:body>%s</w:body></w:document>' % (W, body))
`;

const calibriInstalled = () => {
  try { return /calibri/i.test(execFileSync('fc-list', [':family=Calibri', 'family']).toString()); } catch { return false; }
};
const skip = missing || (calibriInstalled() ? 'Calibri itself is installed here: the stand-in is not used' : false);

test('a Word document in Calibri lays out in Carlito, and Arial Narrow loads no stand-in', { skip, timeout: 120000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-wordfonts-'));
  const file = path.join(dir, 'Calibri.docx');
  execFileSync('python3', ['-c', MAKE, file]);
  const session = await startEditor({}, {
    args: [file],
    ready: `const f = document.getElementById('doc-frame');
      const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
      return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes('Set in Calibri'));`,
  });
  const { driver } = session;
  try {
    await driver.waitFor(`const d = document.getElementById('doc-frame').contentDocument;
      return !!d.getElementById('tavlen-word-fonts');`, 20000);
    const seen = await driver.executeAsync(`const done = arguments[arguments.length - 1];
      const d = document.getElementById('doc-frame').contentDocument;
      d.fonts.ready.then(() => {
        const width = (family) => {
          const s = d.createElement('span');
          s.style.fontFamily = family;
          s.style.fontSize = '40px';
          s.style.whiteSpace = 'nowrap';
          s.textContent = 'Illuminating WWW mmm iii 0123';
          d.body.appendChild(s);
          const w = s.getBoundingClientRect().width;
          s.remove();
          return w;
        };
        const css = d.getElementById('tavlen-word-fonts').textContent;
        const heads = Array.from(d.head.children).map((e) => e.id).filter(Boolean);
        done({
          families: Array.from(new Set(Array.from(d.fonts).filter((f) => f.status === 'loaded').map((f) => f.family.replace(/"/g, '')))).sort(),
          calibri: width('"Calibri", monospace'), carlito: width('"Carlito", monospace'), fallback: width('monospace'),
          standIns: Array.from(new Set((css.match(/font-family:"([^"]+)"/g) || []).map((m) => m.slice(13, -1)))),
          beforeChrome: heads.indexOf('tavlen-word-fonts') < heads.indexOf('tavlen-chrome'),
        });
      });`);
    assert.deepEqual(seen.standIns, ['Calibri', 'Carlito'], 'only the fonts the document names');
    assert.ok(seen.families.includes('Calibri'), JSON.stringify(seen.families));
    assert.equal(seen.calibri, seen.carlito, 'Calibri is drawn with Carlito\'s widths');
    assert.notEqual(seen.calibri, seen.fallback);
    assert.ok(seen.beforeChrome);

    // The twenty stand-in faces are served as Debian ships them (sizes in bytes).
    const SIZES = {
      Carlito: [635996, 690516, 623416, 816716], Caladea: [81600, 84492, 83780, 83356],
      LiberationSans: [410712, 414456, 415816, 408996], LiberationSerif: [393576, 370096, 375632, 376772],
      LiberationMono: [319508, 307996, 281536, 284068],
    };
    const served = await driver.executeAsync(`const done = arguments[arguments.length - 1];
      const files = ${JSON.stringify(Object.keys(SIZES))}.flatMap((f) => ['Regular', 'Bold', 'Italic', 'BoldItalic'].map((s) => f + '-' + s + '.ttf'))
        .concat(['OFL-Carlito.txt', 'OFL-Caladea.txt', 'OFL-Liberation.txt']);
      Promise.all(files.map((f) => fetch('fonts/' + f).then((r) => r.ok ? r.arrayBuffer().then((b) => b.byteLength) : -r.status)))
        .then((sizes) => done(sizes));`);
    assert.deepEqual(served.slice(0, 20), Object.values(SIZES).flat());
    assert.ok(served.slice(20).every((n) => n > 1000), 'the licences travel with the faces');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
