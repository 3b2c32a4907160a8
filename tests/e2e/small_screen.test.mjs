// On a screen smaller than the configured window, the window shrinks to the work area
// and is centred on it (Xvfb has no window manager: no frame, the work area is the screen).
// Run on a screen too small both ways, and on one too narrow only.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Driver } from './webdriver.mjs';

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-e2e-'));
const env = {
  XDG_CONFIG_HOME: path.join(home, 'config'),
  XDG_DATA_HOME: path.join(home, 'data'),
  XDG_CACHE_HOME: path.join(home, 'cache'),
  GDK_BACKEND: 'x11',
  MESA_SHADER_CACHE_DISABLE: 'true',
};
let d;

before(async () => {
  d = await Driver.start({ binary: process.env.TAVLEN_BIN, env });
  await d.waitFor('return document.readyState === "complete"');
}, { timeout: 30000 });

after(async () => {
  if (d) await d.quit();
  // The engine's web process may still be writing its caches for a moment.
    try { fs.rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 50 }); } catch {}
});

test('a window larger than the screen is shrunk to it and centred on it', { timeout: 30000 }, async () => {
  const [sw, sh] = (process.env.TAVLEN_SCREEN || '1024x700').split('x').map(Number);
  // No frame here: the client area may take the whole screen, never less than 720 x 480.
  const w = Math.max(Math.min(720, 1360), Math.min(sw, 1360));
  const h = Math.max(Math.min(480, 860), Math.min(sh, 860));
  // Placement happens once the window is mapped: wait for it to settle.
  await d.waitFor(`return innerWidth === ${w} && innerHeight === ${h}`, 15000);
  const rect = await d.windowRect();
  assert.deepEqual([rect.x, rect.y, rect.width, rect.height], [Math.floor((sw - w) / 2), Math.floor((sh - h) / 2), w, h]);
});
