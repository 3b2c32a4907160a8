#!/usr/bin/env python3
"""Whether LibreOffice reads a Word file Tavlen wrote with each chart as a chart.

    tests/corpus/charts_libreoffice.py ORIGINAL.docx WRITTEN.docx [...more pairs]

For each pair, converts both with `soffice --headless --convert-to fodt` and to PDF, and
compares the charts LibreOffice finds (a draw:object holding chart:chart): their class,
series count and table rows, in document order. Needs LibreOffice; outside ./test.sh.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def charts(fodt):
    text = open(fodt, encoding="utf-8").read()
    out = []
    for o in re.findall(r"<draw:object[^>]*>(.*?)</draw:object>", text, re.S):
        if "<chart:chart" not in o:
            continue
        cls = re.search(r'chart:class="([^"]+)"', o)
        out.append((cls.group(1) if cls else "?", len(re.findall(r"<chart:series\b", o)), len(re.findall(r"<table:table-row\b", o))))
    return out


def convert(path, work, to):
    profile = os.path.join(work, "profile")
    r = subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to", to, "--outdir", work, path],
                       capture_output=True, text=True, timeout=300)
    out = os.path.join(work, os.path.splitext(os.path.basename(path))[0] + "." + to)
    return out if r.returncode == 0 and os.path.exists(out) else None


def main(args):
    if len(args) < 2 or len(args) % 2:
        sys.exit(__doc__)
    failures = 0
    for original, written in zip(args[::2], args[1::2]):
        work = tempfile.mkdtemp(prefix="charts-lo-")
        try:
            a_dir, b_dir = os.path.join(work, "a"), os.path.join(work, "b")
            os.makedirs(a_dir)
            os.makedirs(b_dir)
            a = convert(original, a_dir, "fodt")
            b = convert(written, b_dir, "fodt")
            pdf = convert(written, b_dir, "pdf")
            want, got = charts(a) if a else None, charts(b) if b else None
            ok = want is not None and want == got and pdf is not None
            failures += not ok
            print(f"{'ok  ' if ok else 'FAIL'} {written}: original {want}, written {got}, pdf {'yes' if pdf else 'no'}")
        finally:
            shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main(sys.argv[1:])
