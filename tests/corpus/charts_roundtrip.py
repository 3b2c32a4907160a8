#!/usr/bin/env python3
"""The corpus's Word files with charts, through the round trip the editor makes, as
LibreOffice reads them.

    tests/corpus/charts_roundtrip.py [--build DIR] [--out FILE]

The files of ../shared/corpus/docx that hold chart parts (word/charts/) or embedded
objects (word/embeddings/). Each is read (tests/corpus/import_model, linked against the
Release libraries of --build); its blocks are made what the page sends back (a chart as
its picture carrying its table when it is one of the five types Word gets as charts, and
its kept parts), and the Word writer (tests/corpus/export_model) writes a new file. Then:

- every chart part of the written file that is not one made from a table is byte for byte
  a part of the original (sha256), and so is every part its relationships name, except
  the chart part itself where the externalData cut is allowed;
- every chart part made from a table passes `xmllint --noout`, and the written file reads
  back with the same chart tables, in order, as the original;
- LibreOffice converts both files to flat ODT and the written one to PDF; the charts it
  finds (draw:object holding chart:chart: class, series count, category rows) must match,
  apart from the charts that went as pictures and those the import left out (types the
  editor does not draw, such as radar and bubble), which are listed with their reasons.

Needs g++, xmllint and LibreOffice; not run by ./test.sh.
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import charts_libreoffice as lo  # noqa: E402
from charts_made_libreoffice import PNG, link_tool  # noqa: E402
sys.path.insert(0, os.path.join(ROOT, "bench"))
from charts_bench import SHARED, chart_files  # noqa: E402

WORD_TYPES = {"bar", "column", "line", "area", "pie"}
PICTURE_NOTE = re.compile(r"charts? will go to Word as (?:a picture|pictures) when saved: (.*)")
LEFT_OUT_NOTE = re.compile(r"^(\d+) charts? (?:was|were) left out: (.*)")


def parts(path):
    with zipfile.ZipFile(path) as z:
        return {i: z.read(i) for i in z.namelist()}


def sha(b):
    return hashlib.sha256(b).hexdigest()


def tables(doc):
    """The chart tables of a Document's body, in order (charts and pictures carrying one)."""
    return [b["chart"] for b in doc.get("blocks", []) if b.get("chart") and b.get("kind") in ("chart", "image")]


def as_the_page_sends(doc):
    """Each chart block becomes its picture carrying its table (when Word gets it as a chart)
    and its kept parts, as DocModel.fromFlow makes it."""
    for b in doc.get("blocks", []):
        if b.get("kind") != "chart":
            continue
        b["kind"] = "image"
        b["mime"] = "image/png"
        b["data"] = PNG
        if not (b.get("chart") and b["chart"].get("type") in WORD_TYPES):
            b.pop("chart", None)
    return doc


def chart_parts_of(package):
    return sorted((n for n in package if re.fullmatch(r"word/charts/chart(?:Ex)?\d+\.xml", n)), key=lambda n: (len(n), n))


def rel_targets(package, part):
    folder, name = part.rsplit("/", 1)
    rels = package.get(f"{folder}/_rels/{name}.rels", b"").decode("utf-8", "replace")
    out = []
    for m in re.finditer(r"<Relationship\b([^>]*)>", rels):
        a = m.group(1)
        if 'TargetMode="External"' in a:
            continue
        t = re.search(r'Target="([^"]+)"', a).group(1)
        out.append(os.path.normpath(os.path.join(folder, t)).replace(os.sep, "/"))
    return out


def without_external_data(xml):
    return re.sub(rb"<c:externalData\b.*?(?:/>|</c:externalData>)", b"", xml, flags=re.S)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--out", help="also write the report here")
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="charts-rt-")
    lines, failures = [], 0

    def say(s):
        print(s, flush=True)
        lines.append(s)

    try:
        importer = link_tool(args.build, "import_model.cpp", os.path.join(work, "import_model"))
        exporter = link_tool(args.build, "export_model.cpp", os.path.join(work, "export_model"))
        for i, src in enumerate(chart_files(("word/charts/", "word/embeddings/"))):
            name = os.path.relpath(src, os.path.join(SHARED, "corpus", "docx"))
            got = subprocess.run([importer, src], capture_output=True, text=True, timeout=300)
            if got.returncode != 0:
                say(f"FAIL {name}: import: {got.stdout.strip()[:200]}")
                failures += 1
                continue
            doc = json.loads(got.stdout)
            original_tables = tables(doc)
            # The import's notices give the reasons; a chart whose parts were not kept goes as a
            # chart made from its table when Word gets its type so, else as its picture.
            notices = [m.group(1) for n in doc.get("importNotes", []) for m in [PICTURE_NOTE.search(n)] if m]
            unkept = [(b.get("chart") or {}).get("type") for b in doc.get("blocks", []) if b.get("kind") == "chart" and not b.get("chartPart")]
            pictures = [f"a {t} chart: Word does not get this type from a table, and its parts were not kept" for t in unkept if t not in WORD_TYPES]
            remade = [t for t in unkept if t in WORD_TYPES]
            left_out = [(int(m.group(1)), m.group(2)) for n in doc.get("importNotes", []) for m in [LEFT_OUT_NOTE.search(n)] if m]
            model, dst = os.path.join(work, f"{i}.json"), os.path.join(work, f"{i}.docx")
            with open(model, "w", encoding="utf-8") as f:
                json.dump(as_the_page_sends(doc), f)
            wrote = subprocess.run([exporter, model, dst], capture_output=True, text=True, timeout=300)
            if wrote.returncode != 0:
                say(f"FAIL {name}: export: {wrote.stderr.strip()[:200]}")
                failures += 1
                continue
            a, b = parts(src), parts(dst)
            hashes = {sha(v) for v in a.values()}
            cut = {sha(without_external_data(v)) for k, v in a.items() if k.startswith("word/charts/")}
            problems, kept, made = [], 0, 0
            for part in chart_parts_of(b):
                xml = b[part]
                if sha(xml) in hashes or sha(without_external_data(xml)) in cut:
                    kept += 1
                    for t in rel_targets(b, part):
                        if t in b and sha(b[t]) not in hashes:
                            problems.append(f"{t} differs from every part of the original")
                    continue
                made += 1
                lint = subprocess.run(["xmllint", "--noout", "-"], input=xml, capture_output=True)
                if lint.returncode != 0:
                    problems.append(f"{part} does not pass xmllint: {lint.stderr.decode()[:120]}")
            back = subprocess.run([importer, dst], capture_output=True, text=True, timeout=300)
            back_tables = tables(json.loads(back.stdout)) if back.returncode == 0 else None
            if back_tables != original_tables:
                problems.append(f"reads back with {len(back_tables or [])} chart tables, the original {len(original_tables)}"
                                + ("" if back_tables is None or len(back_tables) != len(original_tables) else " (different)"))
            lo_dir = os.path.join(work, f"lo{i}")
            os.makedirs(os.path.join(lo_dir, "a"))
            os.makedirs(os.path.join(lo_dir, "b"))
            fa, fb = lo.convert(src, os.path.join(lo_dir, "a"), "fodt"), lo.convert(dst, os.path.join(lo_dir, "b"), "fodt")
            pdf = lo.convert(dst, os.path.join(lo_dir, "b"), "pdf")
            want, have = (lo.charts(fa) if fa else None), (lo.charts(fb) if fb else None)
            if pdf is None:
                problems.append("LibreOffice made no PDF of the written file")
            if want != have:
                missing = len(want or []) - len(have or [])
                if not (want and have is not None and missing == len(pictures) + sum(n for n, _ in left_out) and missing > 0):
                    problems.append(f"LibreOffice charts: original {want}, written {have}")
            failures += bool(problems)
            say(f"{'FAIL' if problems else 'ok  '} {name}: {kept} kept, {made} made from their tables; LibreOffice "
                f"{len(have or [])} of {len(want or [])} charts{'; PDF' if pdf else ''}")
            for p in notices:
                say(f"       import notice: {p}")
            for p in pictures:
                say(f"       as a picture: {p}")
            for n, why in left_out:
                say(f"       left out by the import: {n} ({why})")
            for t in remade:
                say(f"       made from its table: a {t} chart whose parts were not kept")
            for p in problems:
                say(f"       {p}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    say(f"{failures} files with problems")
    if args.out:
        with open(args.out, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
