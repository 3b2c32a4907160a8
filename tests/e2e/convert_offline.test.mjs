// A conversion job asks nothing of any server over its whole run: each job runs under strace,
// following every process the program starts (the web engine's, the browser that prints), and
// no stream socket of the internet families is connected and nothing is sent on one of them.
// A datagram socket's connect alone sends nothing (the browser probes so whether a route
// exists); what is sent on it is traced. The Word file links a picture and a template on
// another host, as a tracking document would.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { binary, missing, folders } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const BROWSER = path.join(here, 'chromium-no-sandbox.sh');
const has = (cmd) => { try { execFileSync('sh', ['-c', 'command -v ' + cmd], { stdio: 'ignore' }); return true; } catch { return false; } };
const skip = missing || (has('strace') ? false : 'strace is not installed')
  || (has('dbus-run-session') ? false : 'dbus-run-session is not installed');
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-offline-'));

// Runs one job under strace in a session bus of its own (so no bus daemon the program starts
// outlives it); answers the result record and the trace's lines that reach the internet.
async function traced(name, job) {
  const jobPath = path.join(dir, name + '.job.json');
  const resultPath = path.join(dir, name + '.result.json');
  const tracePath = path.join(dir, name + '.trace');
  fs.writeFileSync(jobPath, JSON.stringify({ version: 1, hidden_window: true, overwrite: true, ...job }));
  const f = folders();
  const child = spawn('dbus-run-session', ['--', 'strace', '-f', '-qq', '-yy', '-e', 'trace=connect,sendto,sendmsg,sendmmsg', '-e', 'signal=none',
    '-o', tracePath, binary, '--convert', jobPath, '--result', resultPath],
  { env: { ...process.env, ...f.env, TAVLEN_BROWSER: BROWSER }, stdio: 'ignore' });
  const status = await new Promise((resolve) => {
    const timer = setTimeout(() => { child.kill('SIGKILL'); resolve('timeout'); }, 120000);
    child.on('exit', (code) => { clearTimeout(timer); resolve(code); });
  });
  fs.rmSync(f.home, { recursive: true, force: true });
  const result = fs.existsSync(resultPath) ? JSON.parse(fs.readFileSync(resultPath, 'utf8')) : null;
  const lines = fs.existsSync(tracePath) ? fs.readFileSync(tracePath, 'utf8').split('\n') : [];
  return { status, result, traced: lines.length, internet: lines.filter(reachesInternet) };
}

// A traced call (with its socket named, strace -yy) that reaches another host: a stream
// socket of the internet families connected, or anything sent on a socket of those families.
function reachesInternet(line) {
  const call = /^\d+\s+(connect|sendto|sendmsg|sendmmsg)\(\d+<(TCP|TCPv6|UDP|UDPv6|UDPLITE|UDPLITEv6):/.exec(line);
  if (!call) return /sa_family=AF_INET6?\b/.test(line) && !/^\d+\s+connect\(\d+<UDP/.test(line);
  return call[1] !== 'connect' || call[2].startsWith('TCP');
}

test('a traced call reaches the internet when a stream connects or anything is sent', () => {
  const cases = [
    ['12  connect(18<TCPv6:[991]>, {sa_family=AF_INET6, sin6_port=htons(443)}, 28) = -1', true],
    ['12  connect(7<TCP:[991]>, {sa_family=AF_INET, sin_port=htons(80)}, 16) = 0', true],
    ['12  connect(18<UDPv6:[991]>, {sa_family=AF_INET6, sin6_port=htons(443)}, 28) = 0', false],
    ['12  sendto(18<UDP:[10.0.0.2:4000->8.8.8.8:53]>, "abc", 3, 0, NULL, 0) = 3', true],
    ['12  sendmmsg(5<UDP:[991]>, [{msg_hdr={}}], 2, MSG_NOSIGNAL) = 2', true],
    ['12  sendmsg(8<UNIX-STREAM:[77->78]>, {msg_name=NULL}, MSG_NOSIGNAL) = 128', false],
    ['12  connect(3<UNIX-STREAM:[77]>, {sa_family=AF_UNIX, sun_path="/run/dbus"}, 110) = 0', false],
    ['12  connect(9<socket:[991]>, {sa_family=AF_INET, sin_port=htons(53)}, 16) = 0', true],
  ];
  for (const [line, reaches] of cases) assert.equal(reachesInternet(line), reaches, line);
});

function wordFile(file) {
  const script = `
import sys, zipfile
sys.path.insert(0, ${JSON.stringify(here)})
import hostile_docx as h
body = h.para('Before the picture.') + h.inline_picture('rId5').replace('r:embed="rId5"', 'r:link="rId5"') + h.para('After.')
h.write(sys.argv[1], [('word/document.xml', h.document(body)),
  ('word/_rels/document.xml.rels', h.rels([('rId5', 'image', 'http://tracker.example/p.gif')]).replace('/>', ' TargetMode="External"/>')),
  ('word/settings.xml', '<w:settings xmlns:w="' + h.W + '" xmlns:r="' + h.R + '"><w:attachedTemplate r:id="rId1"/></w:settings>'),
  ('word/_rels/settings.xml.rels', h.rels([('rId1', 'attachedTemplate', 'http://tracker.example/t.dotx')]).replace('/>', ' TargetMode="External"/>'))])
`;
  execFileSync('python3', ['-c', script, file]);
}

test('conversion jobs reach no server over their whole run, to a package, to Word and to PDF', { skip, timeout: 600000 }, async () => {
  const docx = path.join(dir, 'linked.docx');
  wordFile(docx);
  const jobs = [
    ['to-qtvn', { input: docx, output: path.join(dir, 'linked.qtvn'), from: 'docx', to: 'qtvn' }],
    ['to-docx', { input: path.join(dir, 'linked.qtvn'), output: path.join(dir, 'again.docx'), from: 'qtvn', to: 'docx' }],
    ['to-pdf', { input: docx, output: path.join(dir, 'linked.pdf'), from: 'docx', to: 'pdf' }],
  ];
  for (const [name, job] of jobs) {
    const run = await traced(name, job);
    assert.notEqual(run.status, 'timeout', name);
    assert.ok(run.result && run.result.ok, `${name}: ${JSON.stringify(run.result)}`);
    assert.ok(run.traced > 10, `${name}: the trace holds the run's calls`);
    assert.deepEqual(run.internet, [], name);
  }
});
