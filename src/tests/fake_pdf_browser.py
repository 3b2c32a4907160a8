#!/usr/bin/env python3
"""A stand-in for a headless browser printing to PDF, for the host's PDF tests.

It reads its behaviour from FAKE_PDF_MODE and appends one JSON line per run to
FAKE_PDF_LOG: the arguments and what it saw of the staged page and its folder.
  fixture   copy FAKE_PDF_DIR/<name>.pdf, <name> from the page's data-fixture="..."
            (default.pdf without one; "fail" writes two lines on stderr and no file)
  nothing   print FAKE_PDF_STDERR on stderr and write no file
  junk      write 600 bytes that are not a PDF
  size:N    write "%PDF-" padded to N bytes
  old-flag  print only when given the older header flag
  hang      start a helper that sleeps, then sleep (the time limit must end both)
"""
import json
import os
import shutil
import stat
import subprocess
import sys
import time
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


def copy(name):
    shutil.copyfile(os.path.join(os.environ["FAKE_PDF_DIR"], name + ".pdf"), out)


if mode == "fixture":
    marker = 'data-fixture="'
    at = html.find(marker)
    name = html[at + len(marker):html.find('"', at + len(marker))] if at >= 0 else "default"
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
    with open(out, "wb") as f:
        f.write(b"%PDF-" + b" " * (int(mode[5:]) - 5))
elif mode == "old-flag":
    if "--print-to-pdf-no-header" in args:
        copy("default")
elif mode == "hang":
    helper = subprocess.Popen(["sleep", "60"])
    log({"helper": helper.pid})
    time.sleep(60)
    sys.exit(0)
log()
