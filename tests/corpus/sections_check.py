#!/usr/bin/python3
"""How the Word import reads sections, page setup and headers, against python-docx.

    tests/corpus/sections_check.py [--build DIR] [--worst N] [FILE...]

For every Word file of ../shared/corpus/docx (or the files named) that python-docx reads,
each section's page size, orientation and margins as our model gives them (the
Document's page for the first section; for a later one its Section record's page, the
Document's page when the record keeps none, or the section before's when the section has
no record) are compared with python-docx's within 0.2 mm; and the default, first-page and
even-page header and footer texts of each section (white space normalised, digits left
out since the model keeps page fields as fields) likewise. Sections the model folds on
purpose (a continuous section that keeps the page; a header the document shows for the
whole document, which the notice names) are counted apart.

It builds tests/corpus/import_model against the Release library (cmake, Ninja) and needs
python3-docx; it is not run by ./test.sh.
"""
import argparse
import collections
import json
import os
import re
import subprocess
import sys

import driver_link  # noqa: E402  the one link line of the drivers

import docx  # python3-docx

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SHARED = os.environ.get("TAVLEN_SHARED", os.path.join(ROOT, "..", "shared"))
TOL = 0.2


def build(build_dir):
    if os.path.exists(os.path.join(build_dir, "quelt-docx", "libquelt_docx.a")):
        return link(build_dir)
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DTAVLEN_APP=OFF", "-DTAVLEN_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j6", "--target", "quelt_docx"], check=True,
                   stdout=subprocess.DEVNULL)
    return link(build_dir)


def link(build_dir):
    out = os.path.join(build_dir, "import_model")
    driver_link.link(os.path.join(HERE, "import_model.cpp"), out, build_dir)
    return out


def norm(text):
    return " ".join(re.sub(r"\d+", "", text).split())


def block_text(blocks):
    lines = []
    for b in blocks or []:
        lines.append("".join(r.get("text", "") for r in b.get("runs", []) or []))
    return norm(" ".join(lines))


def part_text(hf):
    parts = [p.text for p in hf.paragraphs]
    for t in hf.tables:
        for row in t.rows:
            parts.append(" ".join(c.text for c in row.cells))
    return norm(" ".join(parts))


ROLES = [("header", "header"), ("footer", "footer"), ("headerFirst", "first_page_header"),
         ("footerFirst", "first_page_footer"), ("headerEven", "even_page_header"), ("footerEven", "even_page_footer")]


def theirs(path):
    d = docx.Document(path)
    out = []
    prev = {}
    for s in d.sections:
        page = None
        if s.page_width is not None and s.page_height is not None:
            margins = [s.top_margin, s.right_margin, s.bottom_margin, s.left_margin]
            page = {"w": s.page_width.mm, "h": s.page_height.mm,
                    "m": [m.mm if m is not None else 25.0 for m in margins]}
        texts = {}
        for role, attr in ROLES:
            hf = getattr(s, attr)
            texts[role] = prev.get(role, "") if hf.is_linked_to_previous else part_text(hf)
        prev = texts
        out.append({"page": page, "texts": texts, "title": bool(s.different_first_page_header_footer)})
    return out, bool(d.settings.odd_and_even_pages_header_footer)


def ours(model, count):
    doc_page = model.get("page") or {}
    records = {s.get("id"): s for s in model.get("sections") or []}
    doc_furn = {f["role"]: f.get("blocks") for f in model.get("furniture") or []}
    out = []
    last = doc_page
    for k in range(count):
        rec = records.get("ws%d" % k)
        if k == 0:
            page = doc_page
        elif rec is not None:
            page = rec.get("page") or doc_page
        else:
            page = last
        last = page
        furn = dict(doc_furn)
        folded = False
        if rec is not None and rec.get("hidden"):
            furn = {}
        elif rec is not None and rec.get("furniture"):
            furn.update({f["role"]: f.get("blocks") for f in rec["furniture"]})
        elif k > 0 and rec is None:
            folded = True
        texts = {role: block_text(furn.get(role)) for role, _ in ROLES}
        out.append({"page": page, "texts": texts, "folded": folded})
    return out


def close(a, b):
    return abs(a - b) <= TOL


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"),
                    help="a build folder whose Word library is used, built there when missing")
    ap.add_argument("--worst", type=int, default=12)
    ap.add_argument("files", nargs="*")
    args = ap.parse_args()
    driver = build(args.build)
    files = args.files or sorted(os.path.join(dp, f) for dp, _, fs in os.walk(os.path.join(SHARED, "corpus", "docx"))
                                 for f in fs if f.lower().endswith(".docx"))
    tally = collections.Counter()
    worst = []
    for path in files:
        try:
            their, even_odd = theirs(path)
        except Exception:  # python-docx does not read it
            tally["files python-docx cannot read"] += 1
            continue
        run = subprocess.run([driver, path], capture_output=True, text=True, timeout=300)
        if run.returncode != 0:
            tally["files we refuse"] += 1
            worst.append((path, "import: " + run.stdout.strip()[:120]))
            continue
        model = json.loads(run.stdout)
        mine = ours(model, len(their))
        tally["files"] += 1
        for k, (t, m) in enumerate(zip(their, mine)):
            if t["page"] is not None:
                p = m["page"]
                ok = (p and close(p.get("widthMm", 0), t["page"]["w"]) and close(p.get("heightMm", 0), t["page"]["h"])
                      and all(close(a, b) for a, b in zip(p.get("margins", []), t["page"]["m"])))
                key = "pages folded on purpose" if m["folded"] and not ok else "pages"
                tally[key + " total"] += 1
                tally[key + " agree"] += 1 if ok else 0
                if not ok and not m["folded"]:
                    worst.append((path, "section %d page: ours %s, python-docx %s" % (k, json.dumps(p), json.dumps(t["page"]))))
            roles = [r for r, _ in ROLES if not (r.endswith("Even") and not even_odd) and not (r.endswith("First") and not t["title"])]
            for role in roles:
                same = t["texts"][role] == m["texts"][role]
                key = "texts folded on purpose" if (k > 0 and m["folded"]) or (k == 0 and len(their) > 1) else "texts"
                tally[key + " total"] += 1
                tally[key + " agree"] += 1 if same else 0
                if not same and key == "texts":
                    worst.append((path, "section %d %s: ours %r, python-docx %r" % (k, role, m["texts"][role][:60], t["texts"][role][:60])))
    for key in ("pages", "texts", "pages folded on purpose", "texts folded on purpose"):
        total = tally[key + " total"]
        if total:
            print("%-26s %5d of %5d agree (%.1f%%)" % (key, tally[key + " agree"], total, 100.0 * tally[key + " agree"] / total))
    for key in ("files", "files we refuse", "files python-docx cannot read"):
        print("%-26s %5d" % (key, tally[key]))
    print("\nDifferences:")
    for path, what in worst[: args.worst]:
        print("  %s: %s" % (os.path.relpath(path, SHARED), what))


if __name__ == "__main__":
    sys.exit(main())
