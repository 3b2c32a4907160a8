#!/usr/bin/env python3
"""Equations through the Word round trip, as LibreOffice reads them.

    tests/corpus/equations_libreoffice.py [--build DIR] [--out MD] [--count N]

The same Word files as equations_compare.py (those of ../shared/corpus/docx that hold
OMML, and one pandoc writes from Markdown with N generated equations). Each goes through
the program as the editor saves it: the import (tests/corpus/import_model) gives the
Document, every equation's LaTeX is made OMML by `Equations.render` of web/equations.js
under node (as the page does when it reads an equation back), and the export
(tests/corpus/export_model) writes a new Word file. LibreOffice then converts the
original and the written file to ODT (`soffice --headless --convert-to odt`, which needs
libreoffice-math-nogui to keep formulas). For each file: the formula objects of both
ODTs in document order, and each pair compared as the NFKC-folded texts of its mi, mn,
mo and mtext elements in order. Writes the counts and every difference to --out.
soffice, node and g++ must be installed. Not run by ./test.sh.
"""
import argparse
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata
import zipfile

import driver_link  # noqa: E402  the one link line of the drivers

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import equations_compare as ec  # noqa: E402

NODE_FILL = r"""
const E = require(process.argv[1]);
const doc = JSON.parse(require('fs').readFileSync(0, 'utf8'));
let n = 0;
function runs(rs) { for (const r of rs || []) if (r.math) { r.omml = E.render(r.math, { display: false, omml: true }).omml; n++; } }
function blocks(bs) {
  for (const b of bs || []) {
    if (b.kind === 'equation' && b.tex) { b.omml = E.render(b.tex, { display: true, omml: true }).omml; n++; }
    runs(b.runs);
    for (const it of b.items || []) { runs(it.runs); blocks(it.blocks); }
    for (const rows of [b.head || [], b.rows || []]) for (const row of rows) for (const c of row) { runs(c.runs); blocks(c.blocks); }
    blocks(b.blocks);
  }
}
blocks(doc.blocks);
for (const note of doc.notes || []) { runs(note.runs); blocks(note.blocks); }
for (const key of ['headers', 'footers']) for (const h of doc[key] || []) blocks(h.blocks);
process.stderr.write(String(n));
process.stdout.write(JSON.stringify(doc));
"""


def link_export(build_dir):
    out = os.path.join(build_dir, "export_model")
    driver_link.link(os.path.join(HERE, "export_model.cpp"), out, build_dir)
    return out


def round_trip(importer, exporter, src, dst, tmp):
    """Writes `dst` from `src` as the editor would; returns (ok, equations filled, sentence)."""
    done = subprocess.run([importer, src], capture_output=True, timeout=120)
    if done.returncode != 0:
        return False, 0, "import: " + done.stdout.decode("utf-8", "replace").strip()[:200]
    filled = subprocess.run(["node", "-e", NODE_FILL, os.path.join(ROOT, "web", "equations.js")], input=done.stdout,
                            capture_output=True, timeout=120)
    if filled.returncode != 0:
        return False, 0, "render: " + filled.stderr.decode("utf-8", "replace")[:200]
    model = os.path.join(tmp, "model.json")
    with open(model, "wb") as f:
        f.write(filled.stdout)
    wrote = subprocess.run([exporter, model, dst], capture_output=True, timeout=120)
    if wrote.returncode != 0:
        return False, 0, "export: " + wrote.stderr.decode("utf-8", "replace")[:200]
    return True, int(filled.stderr.decode() or 0), ""


def convert(paths, outdir, profile):
    """LibreOffice's ODT of each path (one soffice run, its own profile)."""
    os.makedirs(outdir, exist_ok=True)
    subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", "odt",
                    "--outdir", outdir] + paths, capture_output=True, timeout=1800)


OBJECT = re.compile(r'<draw:object\b[^>]*xlink:href="([^"]*)"')
ROOT_MATH = re.compile(r"^(?:<\?xml[^>]*\?>)?\s*(?:<!DOCTYPE[^>]*>)?\s*<(?:math:)?math\b")
LEAF = re.compile(r"<(?:math:)?(mi|mn|mo|mtext)\b[^>]*?(?:/>|>(.*?)</(?:math:)?\1>)", re.S)


def formulas(odt):
    """The leaf lists of the formula objects of an ODT in document order, or None."""
    try:
        with zipfile.ZipFile(odt) as z:
            names = set(z.namelist())
            content = z.read("content.xml").decode("utf-8", "replace")
            out, seen = [], set()
            for href in OBJECT.findall(content):
                inner = html.unescape(href)
                inner = inner[2:] if inner.startswith("./") else inner
                part = inner.rstrip("/") + "/content.xml"
                # LibreOffice may point a second frame (a chart it could not embed) at a formula
                # object already placed: one object, counted once.
                if part not in names or part in seen:
                    continue
                seen.add(part)
                xml = z.read(part).decode("utf-8", "replace")
                if not ROOT_MATH.search(xml):  # a chart's part declares the MathML namespace too
                    continue
                xml = re.sub(r"<(?:math:)?annotation\b.*?</(?:math:)?annotation>", "", xml, flags=re.S)
                leaves = [unicodedata.normalize("NFKC", html.unescape(re.sub(r"<[^>]*>", "", t or ""))).strip()
                          for _, t in LEAF.findall(xml)]
                out.append([x for x in leaves if x])
            return out
    except (zipfile.BadZipFile, KeyError, OSError):
        return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--out", default=os.path.join(HERE, "results", "equations_libreoffice.md"))
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--keep", help="a folder to keep the written files and ODTs in")
    args = ap.parse_args()
    importer = ec.link(args.build)
    exporter = link_export(args.build)
    with tempfile.TemporaryDirectory() as tmp:
        work = args.keep or tmp
        os.makedirs(work, exist_ok=True)
        made = os.path.join(work, "generated.docx")
        md = "\n\n".join(f"$${s}$$" for s in ec.generated_sources(args.count))
        subprocess.run(["pandoc", "-f", "markdown", "-o", made], input=md.encode("utf-8"), check=True)
        files = ec.omml_files() + [made]
        orig_dir, back_dir = os.path.join(work, "orig"), os.path.join(work, "back")
        os.makedirs(orig_dir, exist_ok=True)
        os.makedirs(back_dir, exist_ok=True)
        rows = []
        for k, path in enumerate(files):
            name = "generated (pandoc from Markdown)" if path == made else os.path.relpath(path, ec.CORPUS)
            stem = f"f{k:02d}"
            src = os.path.join(orig_dir, stem + ".docx")
            shutil.copyfile(path, src)
            dst = os.path.join(back_dir, stem + ".docx")
            ok, filled, why = round_trip(importer, exporter, src, dst, tmp)
            rows.append({"name": name, "stem": stem, "ok": ok, "filled": filled, "why": why})
        profile = os.path.join(tmp, "lo-profile")
        convert([os.path.join(orig_dir, r["stem"] + ".docx") for r in rows], os.path.join(work, "orig-odt"), profile)
        convert([os.path.join(back_dir, r["stem"] + ".docx") for r in rows if r["ok"]], os.path.join(work, "back-odt"), profile)
        eqs = same = joined = objs_orig = objs_back = 0
        table, diffs = [], []
        for r in rows:
            a = formulas(os.path.join(work, "orig-odt", r["stem"] + ".odt"))
            b = formulas(os.path.join(work, "back-odt", r["stem"] + ".odt")) if r["ok"] else None
            na = len(a) if a is not None else "-"
            nb = len(b) if b is not None else "-"
            pair_same = 0
            if a is not None and b is not None:
                objs_orig += len(a)
                objs_back += len(b)
                eqs += r["filled"]
                for k in range(max(len(a), len(b))):
                    if k < len(a) and k < len(b) and a[k] == b[k]:
                        pair_same += 1
                    else:
                        split = k < len(a) and k < len(b) and "".join(a[k]) == "".join(b[k])
                        joined += split  # the same texts, only split into other tokens
                        diffs.append(f"- {r['name']} #{k + 1}" + (" (the same texts, split into other tokens)" if split else "") + "\n  - LibreOffice from the original: {a[k] if k < len(a) else '(none)'}"
                                     f"\n  - LibreOffice from ours: {b[k] if k < len(b) else '(none)'}")
                same += pair_same
            table.append(f"| {r['name']} | {r['filled']} | {na} | {nb} | {pair_same} | {r['why']} |")
    share = f"{100.0 * same / objs_orig:.1f}%" if objs_orig else "-"
    both = f"{100.0 * (same + joined) / objs_orig:.1f}%" if objs_orig else "-"
    print(f"equations read: {eqs}; formula objects: {objs_orig} from the originals, {objs_back} from ours; "
          f"identical leaves: {same}/{objs_orig} ({share}); the same once joined: {same + joined}/{objs_orig} ({both}) "
          f"over {len(files)} files")
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("# Equations through the round trip, as LibreOffice reads them\n\n")
        f.write(f"Equations read by the import: {eqs}. LibreOffice's formula objects: {objs_orig} from the originals, "
                f"{objs_back} from the written files. Identical leaf texts: {same}/{objs_orig} ({share}); the same texts once "
                f"the leaves are joined (split into other tokens only): {same + joined}/{objs_orig} ({both}); over {len(files)} files.\n\n")
        f.write("| file | equations read | objects (original) | objects (ours) | identical | note |\n|---|---|---|---|---|---|\n")
        f.write("\n".join(table) + "\n\n## Differences\n\n" + ("\n".join(diffs) if diffs else "none") + "\n")


if __name__ == "__main__":
    main()
