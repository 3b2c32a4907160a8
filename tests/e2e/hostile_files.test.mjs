// Hostile and unusual Word files, made at test time by hostile_docx.py, through the real binary's
// conversion jobs: each converts to .qtvn within its time bound, the .qtvn it wrote opens again
// (converted back to Word), and that Word file opens again too.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { binary, missing, folders } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-hostile-files-'));
const BOUND_MS = 60000;

// One conversion job; answers the exit status ('timeout' past the bound) and the result record.
async function convert(input, output, from, to) {
  const name = path.basename(output);
  const jobPath = path.join(dir, name + '.job.json');
  const resultPath = path.join(dir, name + '.result.json');
  fs.rmSync(output, { force: true });
  fs.rmSync(resultPath, { force: true });
  fs.writeFileSync(jobPath, JSON.stringify({ version: 1, input, output, from, to, hidden_window: true }));
  const f = folders();
  const child = spawn(binary, ['--convert', jobPath, '--result', resultPath], { env: { ...process.env, ...f.env }, stdio: 'ignore' });
  const started = performance.now();
  const status = await new Promise((resolve) => {
    const timer = setTimeout(() => { child.kill('SIGKILL'); resolve('timeout'); }, BOUND_MS);
    child.on('exit', (code) => { clearTimeout(timer); resolve(code); });
  });
  fs.rmSync(f.home, { recursive: true, force: true });
  const result = fs.existsSync(resultPath) ? JSON.parse(fs.readFileSync(resultPath, 'utf8')) : null;
  return { status, result, ms: Math.round(performance.now() - started) };
}

const made = missing ? [] : execFileSync('python3', [path.join(here, 'hostile_docx.py'), dir], { encoding: 'utf8' }).trim().split('\n');

test('hostile Word files convert within their bound, and what is written opens again', { skip: missing, timeout: 30 * BOUND_MS }, async () => {
  assert.ok(made.length >= 8, made.join());
  for (const file of made) {
    const base = path.join(dir, path.basename(file, '.docx'));
    const first = await convert(path.join(dir, file), base + '.qtvn', 'docx', 'qtvn');
    assert.notEqual(first.status, 'timeout', `${file}: no answer within ${BOUND_MS} ms`);
    assert.ok(first.result && first.result.ok, `${file}: ${JSON.stringify(first.result)}`);
    // The package written opens again: to Word, and that Word file opens again.
    const back = await convert(base + '.qtvn', base + '.again.docx', 'qtvn', 'docx');
    assert.ok(back.result && back.result.ok, `${file} as .qtvn: ${JSON.stringify(back.result)}`);
    const again = await convert(base + '.again.docx', base + '.again.qtvn', 'docx', 'qtvn');
    assert.ok(again.result && again.result.ok, `${file} written as Word: ${JSON.stringify(again.result)}`);
    for (const n of (again.result.notes || [])) assert.doesNotMatch(n.what || '', / packed and /, file);
  }
});
