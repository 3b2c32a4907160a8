#!/usr/bin/python3
"""Sections, headers and heading numbers through a save, judged by LibreOffice.

    tests/corpus/sections_roundtrip.py [--build DIR] [--limit N] [--all] [FILE...]

For the Word files of ../shared/corpus/docx that have more than one section or a header
or footer (every file with --all), each is imported and written back by our library
(tests/corpus/import_model IN OUT). LibreOffice then prints both to PDF and to text:
  - the sequence of page sizes (pdfinfo, runs of one size collapsed) must be the same;
  - the first and last lines of each page (pdftotext -layout) are compared page by page;
  - the heading numbers LibreOffice's text shows (lines that start with 1, 1.2, 2.3.1 ...)
    must be the same list;
  - python-docx must read the written file's sections.
Needs libreoffice-writer-nogui, poppler-utils and python3-docx; not run by ./test.sh.
"""
import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile
import zipfile

import docx  # python3-docx

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import sections_check  # noqa: E402

SHARED = sections_check.SHARED
NUMBER = re.compile(r"^\s*(\d+(?:\.\d+)*)\.?\s+\S")


def interesting(path):
    try:
        with zipfile.ZipFile(path) as z:
            text = z.read("word/document.xml").decode("utf-8", "replace")
    except Exception:
        return False
    return text.count("<w:sectPr") > 1 or "headerReference" in text or "footerReference" in text


def soffice(files, fmt, outdir, profile):
    if not files:
        return
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + profile, "--convert-to", fmt,
                    "--outdir", outdir] + files, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=3600)


def page_sizes(pdf):
    out = subprocess.run(["pdfinfo", "-f", "1", "-l", "100000", pdf], capture_output=True, text=True).stdout
    sizes = [tuple(round(float(x)) for x in m.groups()) for m in re.finditer(r"Page\s+\d+ size:\s+([\d.]+) x ([\d.]+)", out)]
    collapsed = []
    for s in sizes:
        if not collapsed or collapsed[-1] != s:
            collapsed.append(s)
    return sizes, collapsed


def edge_lines(pdf):
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout
    pages = []
    for page in text.split("\f"):
        lines = [" ".join(l.split()) for l in page.splitlines() if l.strip()]
        pages.append((lines[0], lines[-1]) if lines else ("", ""))
    return pages


def heading_numbers(txt):
    try:
        with open(txt, encoding="utf-8", errors="replace") as f:
            return [m.group(1) for m in map(NUMBER.match, f) if m]
    except OSError:
        return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(sections_check.ROOT, "build", "release"))
    ap.add_argument("--limit", type=int, default=0)
    ap.add_argument("--all", action="store_true")
    ap.add_argument("files", nargs="*")
    args = ap.parse_args()
    driver = sections_check.build(args.build)
    files = args.files or sorted(os.path.join(dp, f) for dp, _, fs in os.walk(os.path.join(SHARED, "corpus", "docx"))
                                 for f in fs if f.lower().endswith(".docx"))
    if not args.files and not args.all:
        files = [f for f in files if interesting(f)]
    if args.limit:
        files = files[: args.limit]
    tally = collections.Counter()
    worst = []
    with tempfile.TemporaryDirectory() as tmp:
        orig_dir, ours_dir, pdf_a, pdf_b = (os.path.join(tmp, d) for d in ("orig", "ours", "pdf-a", "pdf-b"))
        for d in (orig_dir, ours_dir, pdf_a, pdf_b):
            os.makedirs(d)
        pairs = []
        for k, path in enumerate(files):
            name = "f%04d.docx" % k
            a = os.path.join(orig_dir, name)
            b = os.path.join(ours_dir, name)
            with open(path, "rb") as src, open(a, "wb") as dst:
                dst.write(src.read())
            run = subprocess.run([driver, a, b], capture_output=True, text=True, timeout=300)
            if run.returncode != 0 or not os.path.exists(b):
                tally["files we do not write"] += 1
                continue
            pairs.append((path, name))
        profile = os.path.join(tmp, "profile")
        soffice([os.path.join(orig_dir, n) for _, n in pairs], "pdf", pdf_a, profile)
        soffice([os.path.join(ours_dir, n) for _, n in pairs], "pdf", pdf_b, profile)
        soffice([os.path.join(orig_dir, n) for _, n in pairs], "txt:Text (encoded):UTF8", pdf_a, profile)
        soffice([os.path.join(ours_dir, n) for _, n in pairs], "txt:Text (encoded):UTF8", pdf_b, profile)
        for path, name in pairs:
            stem = name[:-5]
            a_pdf, b_pdf = os.path.join(pdf_a, stem + ".pdf"), os.path.join(pdf_b, stem + ".pdf")
            if not (os.path.exists(a_pdf) and os.path.exists(b_pdf)):
                tally["files LibreOffice does not print"] += 1
                continue
            tally["files"] += 1
            rel = os.path.relpath(path, SHARED)
            _, a_sizes = page_sizes(a_pdf)
            _, b_sizes = page_sizes(b_pdf)
            same_sizes = a_sizes == b_sizes
            tally["page size sequences agree"] += same_sizes
            if not same_sizes:
                worst.append((rel, "page sizes %s against %s" % (a_sizes[:6], b_sizes[:6])))
            a_edges, b_edges = edge_lines(a_pdf), edge_lines(b_pdf)
            for k in range(max(len(a_edges), len(b_edges))):
                tally["pages"] += 1
                same = k < len(a_edges) and k < len(b_edges) and a_edges[k] == b_edges[k]
                tally["pages whose first and last lines agree"] += same
            a_nums = heading_numbers(os.path.join(pdf_a, stem + ".txt"))
            b_nums = heading_numbers(os.path.join(pdf_b, stem + ".txt"))
            if a_nums:
                tally["files with heading numbers"] += 1
                tally["heading numbers agree"] += a_nums == b_nums
                if a_nums != b_nums:
                    worst.append((rel, "heading numbers %s against %s" % (a_nums[:8], (b_nums or [])[:8])))
            try:
                docx.Document(os.path.join(ours_dir, name)).sections[0].page_width
                tally["written files python-docx reads"] += 1
            except Exception as e:  # noqa: BLE001
                worst.append((rel, "python-docx: %s" % e))
    files_n = tally["files"] or 1
    print("files printed by LibreOffice:       %d" % tally["files"])
    print("page size sequences agree:          %d (%.1f%%)" % (tally["page size sequences agree"], 100.0 * tally["page size sequences agree"] / files_n))
    if tally["pages"]:
        print("pages whose first/last lines agree: %d of %d (%.1f%%)" % (
            tally["pages whose first and last lines agree"], tally["pages"],
            100.0 * tally["pages whose first and last lines agree"] / tally["pages"]))
    print("heading numbers agree:              %d of %d files" % (tally["heading numbers agree"], tally["files with heading numbers"]))
    print("written files python-docx reads:    %d of %d" % (tally["written files python-docx reads"], tally["files"]))
    for key in ("files we do not write", "files LibreOffice does not print"):
        print("%-35s %d" % (key + ":", tally[key]))
    print("\nDifferences:")
    for rel, what in worst[:25]:
        print("  %s: %s" % (rel, what))


if __name__ == "__main__":
    main()
