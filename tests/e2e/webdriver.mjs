// A small WebDriver client for the real binary: WebKitWebDriver starts `tavlen
// --automation`, which hands the session its window "main".
import { spawn } from 'node:child_process';
import net from 'node:net';

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export class Driver {
  static async start({ binary, env = {}, args = [] }) {
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
      env: { ...process.env, ...env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let log = '';
    driver.stderr.on('data', (d) => { log += d; });
    // Everything the driver and the program wrote, for tests that check what it never says.
    let output = '';
    driver.stdout.on('data', (d) => { output += d; });
    driver.stderr.on('data', (d) => { output += d; });
    const base = `http://127.0.0.1:${port}`;
    for (let i = 0; ; i++) {
      try {
        const r = await fetch(`${base}/status`);
        if (r.ok) break;
      } catch {}
      if (i > 400) throw new Error(`WebKitWebDriver did not start: ${log}`);
      await sleep(50);
    }
    const d = new Driver(driver, base);
    d.output = () => output;
    const startedAt = Date.now();
    const res = await d.request('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] },
        },
      },
    });
    d.session = res.sessionId;
    d.startedAt = startedAt;
    return d;
  }

  constructor(proc, base) {
    this.proc = proc;
    this.base = base;
  }

  async request(method, path, body) {
    const r = await fetch(this.base + path, {
      method,
      signal: AbortSignal.timeout(30000),
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await r.json();
    if (!r.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  }

  s(path) { return `/session/${this.session}${path}`; }
  execute(script, args = []) { return this.request('POST', this.s('/execute/sync'), { script, args }); }
  executeAsync(script, args = []) { return this.request('POST', this.s('/execute/async'), { script, args }); }
  windowRect() { return this.request('GET', this.s('/window/rect')); }
  url() { return this.request('GET', this.s('/url')); }
  // The engine captures at its next paint, and a page with nothing moving (no blinking caret)
  // never paints again: a dot the eye cannot see changes for a few frames first.
  async screenshot() {
    await this.execute(`const d = document.createElement('div');
      d.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;z-index:2147483647;background:rgba(255,255,255,0.004)';
      document.documentElement.appendChild(d);
      let n = 0; const f = () => { d.style.opacity = String(n % 2 ? 1 : 0.5); if (++n < 90) requestAnimationFrame(f); else d.remove(); };
      requestAnimationFrame(f); return true;`);
    return this.request('GET', this.s('/screenshot'));
  }

  // Polls `script` (a function body returning a value) until it returns something truthy.
  async waitFor(script, timeoutMs = 10000) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const v = await this.execute(script);
      if (v) return v;
      if (Date.now() > until) throw new Error(`timed out waiting for: ${script}`);
      await sleep(25);
    }
  }

  // Ends the session (the program closes its window and exits) and the driver;
  // bounded in time whatever either of them does.
  async quit() {
    try {
      if (this.session) {
        await fetch(this.base + this.s(''), { method: 'DELETE', signal: AbortSignal.timeout(5000) });
      }
    } catch {}
    this.session = null;
    const exited = new Promise((r) => (this.proc.exitCode !== null || this.proc.signalCode !== null ? r() : this.proc.once('exit', r)));
    this.proc.kill('SIGTERM');
    const timer = setTimeout(() => this.proc.kill('SIGKILL'), 3000);
    await exited;
    clearTimeout(timer);
    // The engine's helper processes inherit the pipe and may outlive the driver for a
    // while: do not let them hold this process open.
    this.proc.stderr.destroy();
    this.proc.stdout.destroy();
  }
}
