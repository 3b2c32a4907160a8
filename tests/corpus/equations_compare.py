#!/usr/bin/env python3
"""Equations read from Word files: the program's LaTeX beside pandoc's.

    tests/corpus/equations_compare.py [--build DIR] [--out MD] [--count N]

Word files: those of ../shared/corpus/docx that hold OMML, and one that pandoc writes
from Markdown with N (default 200) generated equations. For each file the program's
import (tests/corpus/import_model, linked against the Release library) gives the LaTeX of
every equation in document order, and `pandoc -f docx -t latex` gives its own. Both
lists are made MathML by `pandoc --mathml`, and each pair is compared as the NFKC-folded
texts of its mi, mn, mo and mtext elements in order. Prints the share of identical pairs
and writes every difference (file, both sources, both leaf lists) to --out, for its
cause to be named there. pandoc must be installed; it is not a dependency of the program.
Not run by ./test.sh.
"""
import argparse
import html
import json
import os
import random
import re
import subprocess
import sys
import tempfile
import unicodedata
import zipfile

import driver_link  # noqa: E402  the one link line of the drivers

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SHARED = os.environ.get("TAVLEN_SHARED", os.path.join(ROOT, "..", "shared"))
CORPUS = os.path.join(SHARED, "corpus", "docx")


def link(build_dir):
    """tests/corpus/import_model linked against the Release library of `build_dir`."""
    out = os.path.join(build_dir, "import_model")
    driver_link.link(os.path.join(HERE, "import_model.cpp"), out, build_dir)
    return out

ATOMS = ["x", "y", "a_{i}", "b^{2}", "\\alpha", "\\beta", "\\pi", "n!", "e^{x}", "\\sin x", "\\log y", "10", "3.5"]
FORMS = [
    "{a} + {b}", "{a} - {b} = {c}", "\\frac{{{a}}}{{{b}}}", "\\sqrt{{{a}}}", "\\sqrt[3]{{{a}}}", "{a}^{{{b}}}",
    "{a}_{{{b}}}", "\\sum_{{i=1}}^{{n}} {a}", "\\int_{{0}}^{{1}} {a} \\, dx", "\\left( {a} \\right)",
    "\\lim_{{n \\to \\infty}} {a}", "{a} \\leq {b}", "{a} \\cdot {b}", "\\bar{{{a}}}", "\\hat{{{a}}}",
    "\\begin{{pmatrix}} {a} & {b} \\\\ {c} & {a} \\end{{pmatrix}}", "f({a}) = {b}", "{a} \\pm {b}",
]


def generated_sources(count, seed=7):
    rnd = random.Random(seed)
    out = []
    for _ in range(count):
        form = rnd.choice(FORMS)
        out.append(form.format(a=rnd.choice(ATOMS), b=rnd.choice(ATOMS), c=rnd.choice(ATOMS)))
    return out


def pandoc(args, text):
    return subprocess.run(["pandoc"] + args, input=text.encode("utf-8"), capture_output=True, check=True).stdout.decode("utf-8")


def our_equations(driver, path):
    done = subprocess.run([driver, path], capture_output=True, timeout=120)
    if done.returncode != 0:
        return None
    doc = json.loads(done.stdout.decode("utf-8"))
    out = []
    notes = {n.get("id"): n.get("runs") for n in doc.get("notes") or []}

    def runs(rs):
        for r in rs or []:
            if r.get("math"):
                out.append(r["math"])
            if r.get("noteId") in notes:  # a note's equations where pandoc puts the note: at its reference
                runs(notes.pop(r["noteId"]))

    def blocks(bs):
        for b in bs or []:
            if b.get("kind") == "equation" and b.get("tex"):
                out.append(b["tex"])
            runs(b.get("runs"))
            for item in b.get("items") or []:
                runs(item.get("runs"))
            for rows in (b.get("head") or [], b.get("rows") or []):
                for row in rows:
                    for cell in row:
                        runs(cell.get("runs"))
                        blocks(cell.get("blocks"))
            blocks(b.get("blocks"))

    blocks(doc.get("blocks"))
    return out


MATH = re.compile(r"\\\[(.*?)\\\]|\\\((.*?)\\\)", re.S)


def pandoc_equations(path):
    latex = subprocess.run(["pandoc", "-f", "docx", "-t", "latex", path], capture_output=True, timeout=120).stdout.decode("utf-8")
    return [(m.group(1) if m.group(1) is not None else m.group(2)).strip() for m in MATH.finditer(latex)]


LEAF = re.compile(r"<(mi|mn|mo|mtext)\b[^>]*>(.*?)</\1>", re.S)


def leaves(sources):
    """The folded leaf texts of each source's MathML, in order."""
    if not sources:
        return []
    md = "\n\n".join(f"::: {{#e{k}}}\n$${s}$$\n:::" for k, s in enumerate(sources))
    out_html = pandoc(["-f", "markdown", "-t", "html", "--mathml"], md)
    result = []
    for k in range(len(sources)):
        m = re.search(r'<div id="e%d">(.*?)</div>' % k, out_html, re.S)
        chunk = m.group(1) if m else ""
        result.append([unicodedata.normalize("NFKC", html.unescape(t)).strip() for _, t in LEAF.findall(chunk)])
    return result


def omml_files():
    out = []
    for d, _, fs in os.walk(CORPUS):
        for f in sorted(fs):
            if not f.lower().endswith(".docx"):
                continue
            p = os.path.join(d, f)
            try:
                with zipfile.ZipFile(p) as z:
                    if "<m:oMath" in z.read("word/document.xml").decode("utf-8", "replace"):
                        out.append(p)
            except (zipfile.BadZipFile, KeyError, OSError):
                continue
    return sorted(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--out", default=os.path.join(HERE, "results", "equations_compare.md"))
    ap.add_argument("--count", type=int, default=200)
    args = ap.parse_args()
    driver = link(args.build)
    with tempfile.TemporaryDirectory() as tmp:
        made = os.path.join(tmp, "generated.docx")
        md = "\n\n".join(f"$${s}$$" for s in generated_sources(args.count))
        subprocess.run(["pandoc", "-f", "markdown", "-o", made], input=md.encode("utf-8"), check=True)
        files = omml_files() + [made]
        same = total = 0
        report = []
        for path in files:
            name = "generated (pandoc from Markdown)" if path == made else os.path.relpath(path, CORPUS)
            ours = our_equations(driver, path)
            theirs = pandoc_equations(path)
            if ours is None:
                report.append(f"- {name}: the import failed")
                continue
            if len(ours) != len(theirs):
                report.append(f"- {name}: {len(ours)} equations read here, {len(theirs)} by pandoc; compared pairwise up to the shorter"
                              + ("; pandoc reads no equation of a file in the strict namespaces" if not theirs else ""))
            a, b = leaves(ours), leaves(theirs)
            for k in range(min(len(a), len(b))):
                total += 1
                if a[k] == b[k]:
                    same += 1
                else:
                    report.append(f"- {name} #{k + 1}: ours `{ours[k]}` / pandoc `{theirs[k]}`\n  - ours: {a[k]}\n  - pandoc: {b[k]}")
    share = f"{100.0 * same / total:.1f}%" if total else "-"
    print(f"equations identical: {same}/{total} ({share}) over {len(files)} files")
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(f"# Equations: our LaTeX beside pandoc's\n\nIdentical leaf texts: {same}/{total} ({share}) over {len(files)} files.\n\n")
        f.write("## Differences\n\n" + ("\n".join(report) if report else "none") + "\n")


if __name__ == "__main__":
    main()
