// A document part written to attack the editor, opened through the page's own Open road in the
// real binary: nothing in it runs, and nothing in it reaches the network. A small HTTP server on
// 127.0.0.1 stands for the outside world and logs every request that arrives.
import test from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { missing, startEditor, endEditor, invoke, press, typeText, caretInBody, toasts, appPid, until, sleep, unsavedCopies } from './session.mjs';

function listen() {
  const log = [];
  const server = http.createServer((req, res) => {
    log.push(`${req.method} ${req.url}`);
    res.writeHead(200, { 'content-type': 'image/png' });
    res.end();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, log, port: server.address().port })));
}

// Every way a part could run code or fetch: scripts, handlers, code URLs, remote pictures,
// stylesheets, frames, objects, refreshes, resource hints, SVG references and CSS urls.
function hostilePart(port) {
  const at = (what) => `http://127.0.0.1:${port}/${what}`;
  const ran = (what) => `(parent.__hostile = (parent.__hostile || []).concat('${what}'), fetch('${at('ran-' + what)}'))`;
  return `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<meta http-equiv="refresh" content="0; url=${at('refresh')}">
<title>Hostile</title>
<link rel="stylesheet" href="${at('sheet.css')}">
<link rel="prefetch" href="${at('prefetch')}">
<script>${ran('head-script')}</script>
<style>
/* tavlen:theme */
body { font-family: 'Noto Sans', sans-serif; }
/* /tavlen:theme */
/* tavlen:document */
.s-body { background-image: url(${at('class-background.png')}); }
/* /tavlen:document */
</style>
</head>
<body onload="${ran('body-onload')}" background="${at('body-background.png')}">
<script>${ran('body-script')}</script>
<article class="flow" id="flow">
<h1 class="s-title">Hostile</h1>
<p class="s-body">A <a href="javascript:${ran('link')}">link that runs code</a> and a <a href=" JaVaScRiPt:${ran('link2')}">second</a>.</p>
<p class="s-body"><img src="x" onerror="${ran('onerror')}" alt="broken"></p>
<p class="s-body"><img src="${at('x.png')}" alt="remote picture"></p>
<p class="s-body" style="color: red; background: url(${at('style-background.png')})" onmouseover="${ran('mouseover')}">Styled</p>
<script>${ran('flow-script')}</script>
<iframe src="${at('frame')}"></iframe>
<object data="${at('object')}"></object>
<video poster="${at('poster.png')}" src="${at('video')}"></video>
<svg width="10" height="10"><image href="${at('svg-image.png')}"/><use href="${at('svg-use.svg#x')}"/><rect width="5" height="5" fill="url(${at('fill.svg#g')})"/></svg>
<p class="s-body"><img src="data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==" alt="data that is no picture"></p>
<form action="${at('form')}"><input name="q" value="${at('input')}"></form>
</article>
</body></html>`;
}

test('a hostile part opens through Open without running anything or reaching the network', { skip: missing, timeout: 90000 }, async () => {
  const { server, log, port } = await listen();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-hostile-'));
  const pkg = path.join(dir, 'Hostile.qtvn');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: pkg, TAVLEN_TEST_OPEN: pkg });
  const { driver, dataDir } = session;
  try {
    // The package is written by the program's own package writer, with the part as given.
    const written = await driver.executeAsync(`const done = arguments[arguments.length - 1];
      (async () => {
        const picked = await window.QueltBridge.invoke('pick_save', { name: 'Tavlen', extensions: ['qtvn'], defaultName: 'Hostile.qtvn' });
        const blank = await window.DocIO.blank('Hostile');
        const manifest = Object.assign(blank.manifest, { parts: [{ file: 'content/document.html', role: 'flow' }] });
        await window.QueltBridge.invoke('save_document', { id: picked.id, mime: 'application/vnd.morsund.tavlen', manifest,
          parts: { 'content/document.html': arguments[0] }, assets: {} });
        return 'ok';
      })().then(done, (e) => done(String(e && e.message || e)));`, [hostilePart(port)]);
    assert.equal(written, 'ok');
    assert.ok(fs.statSync(pkg).size > 0);

    await press(driver, 'Control+o');
    await driver.waitFor(`const d = document.getElementById('doc-frame').contentDocument;
      return d.querySelector('#flow .s-title') && d.querySelector('#flow .s-title').textContent === 'Hostile'
        && document.getElementById('status-saved').textContent === 'Saved';`, 20000);
    // Give anything that could still fire (loads, errors, a refresh) its time.
    await sleep(1500);

    const seen = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const links = Array.from(d.querySelectorAll('#flow a'));
      return {
        ran: window.__hostile || d.defaultView.__hostile || null,
        scripts: d.querySelectorAll('script').length,
        handlers: Array.from(d.querySelectorAll('*')).filter((e) => Array.from(e.attributes).some((a) => /^on/i.test(a.name))).length,
        hrefs: links.map((a) => a.getAttribute('href')),
        remote: Array.from(d.querySelectorAll('#flow img')).map((i) => [i.getAttribute('alt'), i.getAttribute('src'), i.naturalWidth]),
        frames: d.querySelectorAll('iframe, object, video, form, input, link').length,
        svg: Array.from(d.querySelectorAll('#flow svg *')).map((e) => e.localName + (e.getAttribute('fill') ? ':' + e.getAttribute('fill') : '')),
        styled: d.querySelector('#flow p[style]') && d.querySelector('#flow p[style]').getAttribute('style'),
        url: d.URL,
        opened: window.Tavlen.openedWith(),
      };`);
    assert.equal(seen.ran, null, 'no script or handler of the part ran');
    assert.equal(seen.scripts, 0);
    assert.equal(seen.handlers, 0);
    assert.deepEqual(seen.hrefs, [null, null], 'the code links lost their addresses');
    assert.deepEqual(seen.remote, [
      ['broken', 'x', 0],
      ['remote picture', null, 0],
      ['data that is no picture', null, 0],
    ]);
    assert.equal(seen.frames, 0);
    assert.deepEqual(seen.svg, ['rect']);
    assert.equal(seen.styled, 'color: red');
    assert.equal(seen.url, 'about:srcdoc', 'the frame was never navigated');
    assert.equal(seen.opened, 'This file had markup that Tavlen does not write, and it was taken out when it was opened: ' +
      '<script> (3), <link> (2), attribute href that runs code (2), <form>, <iframe>, <image>, and 12 more. ' +
      'The file on disk is unchanged until you save.');
    assert.ok((await toasts(driver)).includes(seen.opened));

    // A click on what was a code link, an edit, a layout and a recovery copy reach nothing either.
    await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      d.querySelector('#flow a').click(); return true;`);
    await caretInBody(driver);
    await typeText(driver, 'x');
    const pid = appPid(driver);
    await until(() => unsavedCopies(dataDir).length || fs.existsSync(pkg + '.recover'), 10000, 'the recovery copy');
    await sleep(500);
    assert.ok(pid);
    assert.equal(await driver.execute(`return window.__hostile || null;`), null);
    assert.deepEqual(log, [], 'no request reached the server');
    // The server was listening all along: a request of the test's own is logged.
    await fetch(`http://127.0.0.1:${port}/control`);
    assert.deepEqual(log, ['GET /control']);
  } finally {
    await endEditor(session);
    server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
