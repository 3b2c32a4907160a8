// Writes screenshots of the started editor, light and dark, to docs/screenshots/.
// Run under a virtual display: xvfb-run -a -s "-screen 0 1600x1000x24" node tests/e2e/screenshots.mjs
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startEditor, caretInBody, typeText } from './session.mjs';

const out = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'docs', 'screenshots');
fs.mkdirSync(out, { recursive: true });
const { driver } = await startEditor();
try {
  await caretInBody(driver);
  await typeText(driver, 'Tavlen lays the document out in pages as you write.');
  await new Promise((r) => setTimeout(r, 800));
  fs.writeFileSync(path.join(out, 'editor-light.png'), Buffer.from(await driver.screenshot(), 'base64'));
  await driver.execute(`document.getElementById('btn-theme').click(); return true;`);
  await new Promise((r) => setTimeout(r, 500));
  fs.writeFileSync(path.join(out, 'editor-dark.png'), Buffer.from(await driver.screenshot(), 'base64'));
} finally {
  await driver.quit();
}
