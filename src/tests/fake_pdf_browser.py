#!/usr/bin/env python3
"""A stand-in for a headless browser printing to PDF, for the host's PDF tests.

It reads its behaviour from FAKE_PDF_MODE and appends one JSON line per run to
FAKE_PDF_LOG: the arguments and what it saw of the staged page and its folder.
  fixture   copy FAKE_PDF_DIR/<name>.pdf, <name> from the page's data-fixture="..."
            (default.pdf without one; "fail" writes two lines on stderr and no file)
  nothing   print FAKE_PDF_STDERR on stderr and write no file
  junk      write 600 bytes that are not a PDF
  size:N    write a whole one-page PDF padded with a comment to N bytes
  cut:N     write the first N bytes of default.pdf, all but the last -N when negative (a
            print a full disk cut short)
  old-flag  print only when given the older header flag
  hang      start a helper that sleeps, then sleep (the time limit must end both)
A file that cannot be written all is left as far as it got, with a line on stderr and exit
status 0, as Chromium does on a full disk.
With FAKE_PDF_DEVTOOLS=1 and --remote-debugging-pipe it answers the DevTools calls of a print
on its descriptors 3 and 4 instead, sending the fixture the page names; each print is logged
as {"session": true, "page": ...}.
"""
import json
import os
import shutil
import stat
import subprocess
import sys
import time
import base64
from urllib.parse import unquote, urlsplit

args = sys.argv[1:]
out = next((a.split("=", 1)[1] for a in args if a.startswith("--print-to-pdf=")), None)
url = args[-1] if args else ""
page = unquote(urlsplit(url).path) if url.startswith("file://") else ""
mode = os.environ.get("FAKE_PDF_MODE", "fixture")
seen = {"argv": args, "page_exists": os.path.isfile(page), "pid": os.getpid()}
html = ""
if seen["page_exists"]:
    with open(page, "rb") as f:
        html = f.read().decode("utf-8", "replace")
    seen["page"] = html
    seen["folder_mode"] = oct(stat.S_IMODE(os.stat(os.path.dirname(page)).st_mode))
    seen["page_mode"] = oct(stat.S_IMODE(os.stat(page).st_mode))


def log(extra=None):
    if extra:
        seen.update(extra)
    path = os.environ.get("FAKE_PDF_LOG")
    if path:
        with open(path, "a") as f:
            f.write(json.dumps(seen) + "\n")


def put(data):
    try:
        with open(out, "wb") as f:
            f.write(data)
    except OSError as e:
        sys.stderr.write(f"[1:2:0102/030843.116259:ERROR:headless_command_handler.cc:266] Failed to write file {out}: "
                         f"{e.strerror} ({e.errno})\n")


def fixture_bytes(name):
    with open(os.path.join(os.environ["FAKE_PDF_DIR"], name + ".pdf"), "rb") as f:
        return f.read()


def copy(name):
    put(fixture_bytes(name))


def padded_pdf(size):
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"]
    body, offsets = b"%PDF-1.4\n%", []
    for i, o in enumerate(objects):
        offsets.append(len(body) + 1)
        body += b"\n" + str(i + 1).encode() + b" 0 obj " + o + b" endobj"

    def tail(start):
        xref = b"xref\n0 4\n0000000000 65535 f \n" + b"".join(b"%010d 00000 n \n" % (o + start) for o in offsets)
        return xref + b"trailer << /Size 4 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(body) + start + 1)

    pad = size - len(body) - 1 - len(tail(0))
    assert pad >= 0, size
    # The comment after the header takes the padding; every offset moves by it.
    head = b"%PDF-1.4\n%" + b"x" * pad
    return head + body[len(b"%PDF-1.4\n%"):] + b"\n" + tail(pad)


def page_fixture(html):
    marker = 'data-fixture="'
    at = html.find(marker)
    return html[at + len(marker):html.find('"', at + len(marker))] if at >= 0 else "default"


def devtools():
    """Answers the calls of BrowserSession.print, one NUL-ended JSON message at a time."""
    pending, printing = b"", ""
    out_fd = 4

    def send(message):
        os.write(out_fd, json.dumps(message).encode() + b"\0")

    while True:
        chunk = os.read(3, 65536)
        if not chunk:
            return
        pending += chunk
        while b"\0" in pending:
            raw, pending = pending.split(b"\0", 1)
            m = json.loads(raw)
            method, reply = m.get("method"), {}
            if method == "Target.createTarget":
                reply = {"targetId": "t1"}
            elif method == "Target.attachToTarget":
                reply = {"sessionId": "s1"}
            elif method == "Page.navigate":
                printing = unquote(urlsplit(m["params"]["url"]).path)
                reply = {"frameId": "f1"}
            elif method == "Runtime.evaluate":
                reply = {"result": {"type": "boolean", "value": True}}
            elif method == "Page.printToPDF":
                with open(printing, "rb") as f:
                    html = f.read().decode("utf-8", "replace")
                log({"session": True, "page": html})
                reply = {"data": base64.b64encode(fixture_bytes(page_fixture(html))).decode()}
            send({"id": m["id"], "result": reply})
            if method == "Page.navigate":
                send({"method": "Page.loadEventFired", "sessionId": "s1", "params": {"timestamp": 1}})


if os.environ.get("FAKE_PDF_DEVTOOLS") == "1" and "--remote-debugging-pipe" in args:
    devtools()
    sys.exit(0)
if mode == "fixture":
    name = page_fixture(html)
    if name == "fail":
        sys.stderr.write("line one\nthe run failed\n")
    else:
        copy(name)
elif mode == "nothing":
    sys.stderr.write(os.environ.get("FAKE_PDF_STDERR", ""))
elif mode == "junk":
    with open(out, "wb") as f:
        f.write(b"x" * 600)
elif mode.startswith("size:"):
    put(padded_pdf(int(mode[5:])))
elif mode.startswith("cut:"):
    put(fixture_bytes("default")[:int(mode[4:])])
elif mode == "old-flag":
    if "--print-to-pdf-no-header" in args:
        copy("default")
elif mode == "hang":
    helper = subprocess.Popen(["sleep", "60"])
    log({"helper": helper.pid})
    time.sleep(60)
    sys.exit(0)
log()
