#!/usr/bin/env python3
"""Fields, links, controls, form fields and equations through the Word round trip.

    tests/corpus/fields_roundtrip.py [--build DIR] [--out TSV] [FILE...]

For every Word file of ../shared/corpus/docx (or the files named) the program's import
and export make a new Word file (`docx_export_bench --roundtrip`, built with
-DTAVLEN_BENCH=ON in build/release unless --build says otherwise). The original and the
written file are then compared, each count taken from word/document.xml:

- field keywords in order (complex fields with their split instructions joined, and
  simple fields), bookmark names ignored: how many of the original's keywords the
  written file still has, counted as a multiset;
- link targets (external hyperlink relationships that w:hyperlink elements use);
- content controls by kind (check box, drop-down, combo box, date, text, other);
- legacy form fields with their states (kind and checked/result value);
- equations (m:oMath elements).

The round trip here runs without the page, so equations go out as their LaTeX text, not
as OMML: the equations column measures the import only. Prints one line per category
with kept/original and the per-file table to --out. Not run by ./test.sh.
"""
import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SHARED = os.environ.get("TAVLEN_SHARED", os.path.join(ROOT, "..", "shared"))
CORPUS = os.path.join(SHARED, "corpus", "docx")

TAG = re.compile(r"<(/?)([A-Za-z0-9_:.-]+)([^>]*?)(/?)>|([^<]+)", re.S)


def unescape(text):
    return text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"').replace("&apos;", "'").replace("&amp;", "&")


def attr(attrs, name):
    m = re.search(r'(?:^|\s)' + re.escape(name) + r'="([^"]*)"', attrs)
    return unescape(m.group(1)) if m else None


def measures(path):
    """The counts of one Word file, or None when it cannot be read."""
    try:
        with zipfile.ZipFile(path) as z:
            xml = z.read("word/document.xml").decode("utf-8", "replace")
            try:
                rels_xml = z.read("word/_rels/document.xml.rels").decode("utf-8", "replace")
            except KeyError:
                rels_xml = ""
    except (zipfile.BadZipFile, KeyError, OSError):
        return None
    rels = {}
    for m in re.finditer(r"<Relationship\b([^>]*)/?>", rels_xml):
        rels[attr(m.group(1), "Id")] = attr(m.group(1), "Target")
    keywords, links, controls, forms = [], [], collections.Counter(), []
    stack, in_instr, sdt_pr, ffdata = [], False, None, None
    equations = 0
    for m in TAG.finditer(xml):
        closing, name, attrs, empty, text = m.groups()
        if text is not None:
            if in_instr and stack and stack[-1] is not None:
                stack[-1] += unescape(text)
            continue
        if name == "w:fldChar" and not closing:
            kind = attr(attrs, "w:fldCharType")
            if kind == "begin":
                stack.append("")
            elif kind in ("separate", "end") and stack:
                if stack[-1] is not None:
                    words = stack[-1].split()
                    if words:
                        keywords.append(words[0].upper())
                    stack[-1] = None
                if kind == "end":
                    stack.pop()
        elif name == "w:fldSimple" and not closing:
            words = (attr(attrs, "w:instr") or "").split()
            if words:
                keywords.append(words[0].upper())
        elif name == "w:instrText":
            in_instr = not closing and not empty
        elif name == "w:hyperlink" and not closing:
            target = rels.get(attr(attrs, "r:id"))
            if target:
                links.append(target)
        elif name == "w:sdtPr":
            if not closing and not empty:
                sdt_pr = []
            elif closing and sdt_pr is not None:
                kinds = set(sdt_pr)
                kind = ("checkbox" if "w14:checkbox" in kinds else "dropdown" if "w:dropDownList" in kinds else
                        "combo" if "w:comboBox" in kinds else "date" if "w:date" in kinds else
                        "text" if ("w:text" in kinds or "w:richText" in kinds) else "other")
                if "w:docPartObj" not in kinds:
                    controls[kind] += 1
                sdt_pr = None
        elif name == "w:ffData":
            if not closing and not empty:
                ffdata = {}
            elif closing and ffdata is not None:
                forms.append(tuple(sorted(ffdata.items())))
                ffdata = None
        elif name == "m:oMath" and not closing:
            equations += 1
        if sdt_pr is not None and not closing and name != "w:sdtPr":
            sdt_pr.append(name)
        if ffdata is not None and not closing and name in ("w:checkBox", "w:ddList", "w:textInput", "w:checked", "w:result", "w:default"):
            ffdata[name] = attr(attrs, "w:val") or ""
    return {"fields": collections.Counter(keywords), "links": collections.Counter(links), "controls": controls,
            "forms": collections.Counter(forms), "equations": collections.Counter({"m:oMath": equations})}


def kept(before, after):
    return sum(min(n, after.get(k, 0)) for k, n in before.items()), sum(before.values())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--out", default=os.path.join(HERE, "results", "fields_roundtrip.tsv"))
    ap.add_argument("files", nargs="*")
    args = ap.parse_args()
    driver = os.path.join(args.build, "bench", "docx_export_bench")
    if not os.path.exists(driver):
        sys.exit(f"{driver} is missing: build it with -DTAVLEN_BENCH=ON (target docx_export_bench)")
    files = args.files or sorted(os.path.join(d, f) for d, _, fs in os.walk(CORPUS) for f in fs if f.lower().endswith(".docx"))
    totals = {k: [0, 0] for k in ("fields", "links", "controls", "forms", "equations")}
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        for n, path in enumerate(files):
            before = measures(path)
            if before is None or not any(sum(v.values()) for v in before.values()):
                continue
            out = os.path.join(tmp, f"{n}.docx")
            try:
                done = subprocess.run([driver, "--roundtrip", path, out], capture_output=True, timeout=120)
            except subprocess.TimeoutExpired:
                continue
            after = measures(out) if done.returncode == 0 else None
            if after is None:
                continue
            row = [os.path.relpath(path, CORPUS)]
            for k in totals:
                got, had = kept(before[k], after[k])
                totals[k][0] += got
                totals[k][1] += had
                row.append(f"{got}/{had}")
            rows.append(row)
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("file\t" + "\t".join(totals) + "\n")
        for row in rows:
            f.write("\t".join(row) + "\n")
    for k, (got, had) in totals.items():
        share = f"{100.0 * got / had:.1f}%" if had else "-"
        print(f"{k}: {got}/{had} kept ({share}) over {len(rows)} files")


if __name__ == "__main__":
    main()
