#!/usr/bin/env python3
"""Every Word file of the shared corpus through a docx-to-pdf conversion job.

    tests/corpus/pdf_convert_corpus.py [--jobs N] [--worst N] [--every N] [--limit N] [FILE...]

For each .docx under ../shared/corpus/docx (or the files named) it runs
`build/release/src/tavlen --convert JOB --result OUT` with a hidden window, and checks that
the job ends (no hang: a job is killed after 180 s) without a crash, that the PDF passes
`qpdf --check`, and compares it with `soffice --headless --convert-to pdf` of the same file:
the page counts side by side and the word agreement of the two `pdftotext` texts (the words
both have, counted with multiplicity, over the larger of the two counts). Files the Word
import refuses are listed with their outcome. Writes tests/corpus/results/pdf_convert.tsv
and prints a summary with the files that agree least and why. Needs a display (it starts
itself under xvfb-run when there is none), chromium, qpdf, poppler-utils and LibreOffice.
Not run by ./test.sh.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
BINARY = os.environ.get("TAVLEN_BIN", os.path.join(ROOT, "build", "release", "src", "tavlen"))
SHARED = os.environ.get("TAVLEN_SHARED_DIR", os.path.join(ROOT, "..", "shared"))
BROWSER = os.path.join(ROOT, "tests", "e2e", "chromium-no-sandbox.sh")
RESULTS = os.path.join(HERE, "results", "pdf_convert.tsv")
JOB_LIMIT = 180
EDGE = re.compile(r"^[\W_]+|[\W_]+$", re.UNICODE)


def words(text):
    out = collections.Counter()
    for token in text.split():
        token = EDGE.sub("", token).lower()
        if token:
            out[token] += 1
    return out


def agreement(a, b):
    total = max(sum(a.values()), sum(b.values()))
    if total == 0:
        return 1.0
    return sum((a & b).values()) / total


def run(cmd, timeout, **kw):
    try:
        p = subprocess.run(cmd, capture_output=True, timeout=timeout, **kw)
        return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return "timeout", "", ""


def pages(pdf):
    code, out, _ = run(["qpdf", "--show-npages", pdf], 60)
    return int(out.strip()) if code == 0 and out.strip().isdigit() else None


def text_of(pdf):
    code, out, _ = run(["pdftotext", pdf, "-"], 120)
    return out if code == 0 else ""


def one(path, work):
    name = os.path.relpath(path, os.path.join(SHARED, "corpus", "docx"))
    row = {"file": name}
    folder = tempfile.mkdtemp(prefix="job-", dir=work)
    home = os.path.join(folder, "home")
    out = os.path.join(folder, "out.pdf")
    job = os.path.join(folder, "job.json")
    result = os.path.join(folder, "result.json")
    with open(job, "w") as f:
        json.dump({"version": 1, "input": path, "output": out, "from": "docx", "to": "pdf", "hidden_window": True}, f)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
               XDG_STATE_HOME=home + "/state", XDG_CACHE_HOME=home + "/cache", TAVLEN_BROWSER=BROWSER, GDK_BACKEND="x11")
    started = time.monotonic()
    code, _, err = run([BINARY, "--convert", job, "--result", result], JOB_LIMIT, env=env)
    row["seconds"] = round(time.monotonic() - started, 2)
    row["exit"] = code
    outcome = None
    if os.path.exists(result):
        try:
            with open(result) as f:
                outcome = json.load(f)
        except ValueError:
            outcome = None
    row["outcome"] = "hang" if code == "timeout" else ("crash" if outcome is None else ("ok" if outcome.get("ok") else outcome.get("code")))
    row["why"] = (outcome or {}).get("error") or ("signal %s" % -code if isinstance(code, int) and code < 0 else "") or err.strip()[-200:]
    row["notes"] = len((outcome or {}).get("notes") or [])
    row["check"] = run(["qpdf", "--check", out], 120)[0] == 0 if os.path.exists(out) else False
    row["pages"] = pages(out) if os.path.exists(out) else None
    office_dir = os.path.join(folder, "office")
    code, _, _ = run(["soffice", "--headless", "-env:UserInstallation=file://" + office_dir + "/profile",
                      "--convert-to", "pdf", "--outdir", office_dir, path], 180)
    office_pdf = os.path.join(office_dir, os.path.splitext(os.path.basename(path))[0] + ".pdf")
    row["office_pages"] = pages(office_pdf) if os.path.exists(office_pdf) else None
    if os.path.exists(out) and os.path.exists(office_pdf):
        row["agreement"] = round(agreement(words(text_of(out)), words(text_of(office_pdf))), 4)
    else:
        row["agreement"] = None
    shutil.rmtree(folder, ignore_errors=True)
    return row


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--worst", type=int, default=10)
    ap.add_argument("--limit", type=int, default=0, help="only the first N files (sorted), for a quick look")
    ap.add_argument("--every", type=int, default=1, help="only every N-th file (sorted), for a sample")
    ap.add_argument("files", nargs="*")
    a = ap.parse_args()
    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24", sys.executable] + sys.argv)
    files = a.files or sorted(os.path.join(d, f) for d, _, fs in os.walk(os.path.join(SHARED, "corpus", "docx"))
                              for f in fs if f.lower().endswith(".docx"))
    if not files:
        sys.exit("no Word files at %s: set TAVLEN_SHARED_DIR to the shared folder" % os.path.join(SHARED, "corpus", "docx"))
    files = files[:: a.every]
    if a.limit:
        files = files[: a.limit]
    work = tempfile.mkdtemp(prefix="tavlen-pdf-corpus-")
    # A copy of the binary, so a rebuild during the run changes nothing.
    global BINARY
    shutil.copy2(BINARY, os.path.join(work, "tavlen"))
    BINARY = os.path.join(work, "tavlen")
    rows = []

    def guarded(p):
        try:
            return one(p, work)
        except Exception as e:  # one file's trouble is that file's row, not the end of the run
            name = os.path.relpath(p, os.path.join(SHARED, "corpus", "docx"))
            return {"file": name, "outcome": "script", "exit": None, "seconds": 0, "check": False, "pages": None,
                    "office_pages": None, "agreement": None, "notes": 0, "why": repr(e)}
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        for row in pool.map(guarded, files):
            rows.append(row)
            print("%-70s %-10s %5s pages (office %5s) agreement %s" % (row["file"][:70], row["outcome"], row["pages"],
                                                                      row["office_pages"], row["agreement"]), flush=True)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.dirname(RESULTS), exist_ok=True)
    keys = ["file", "outcome", "exit", "seconds", "check", "pages", "office_pages", "agreement", "notes", "why"]
    with open(RESULTS, "w") as f:
        f.write("\t".join(keys) + "\n")
        for r in rows:
            f.write("\t".join(str(r[k]).replace("\t", " ").replace("\n", " ") for k in keys) + "\n")
    by = collections.Counter(r["outcome"] for r in rows)
    done = [r for r in rows if r["outcome"] == "ok"]
    compared = [r for r in done if r["agreement"] is not None]
    same_pages = [r for r in compared if r["pages"] == r["office_pages"]]
    print()
    print("files: %d; outcomes: %s" % (len(rows), dict(by)))
    print("qpdf --check clean: %d of %d written" % (sum(1 for r in done if r["check"]), len(done)))
    if compared:
        print("page count equal to LibreOffice's: %d of %d" % (len(same_pages), len(compared)))
        print("mean word agreement with LibreOffice: %.4f" % (sum(r["agreement"] for r in compared) / len(compared)))
        print("median job time: %.2f s" % sorted(r["seconds"] for r in done)[len(done) // 2])
    print()
    print("the %d that agree least:" % a.worst)
    for r in sorted(compared, key=lambda r: r["agreement"])[: a.worst]:
        print("  %.3f  %-60s pages %s vs %s  notes %d" % (r["agreement"], r["file"], r["pages"], r["office_pages"], r["notes"]))
    failed = [r for r in rows if r["outcome"] != "ok"]
    if failed:
        print()
        print("not converted:")
        for r in failed:
            print("  %-10s %-60s %s" % (r["outcome"], r["file"], r["why"][:160]))


if __name__ == "__main__":
    main()
