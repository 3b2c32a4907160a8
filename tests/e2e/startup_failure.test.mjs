// Start-up that cannot reach a display ends with status 101 and the fixed sentence.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

test('no display: exit status 101 with "error while running Tavlen"', { timeout: 30000 }, () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-e2e-'));
  const env = { ...process.env, XDG_CONFIG_HOME: home, XDG_DATA_HOME: home, XDG_CACHE_HOME: home, GDK_BACKEND: 'x11' };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  try {
    const r = spawnSync(process.env.TAVLEN_BIN, [], { env, encoding: 'utf8', timeout: 20000 });
    assert.equal(r.status, 101, r.stderr);
    assert.match(r.stderr, /^error while running Tavlen: .+\n$/m);
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
});
