#!/usr/bin/env python3
"""Drawings of the shared corpus through import and export.

For every Word file of ../shared/corpus/docx whose body holds a w:drawing or w:pict:
  - the drawings of the body (w:drawing, w:pict and w:object together) and the media parts the
    body's relationships name, before and after a round trip (drawings_roundtrip);
  - every XML part of the written file passes xmllint;
  - every kept drawing's preview passes xmllint and converts with rsvg-convert, and its kept XML
    re-parses on its own (every prefix it uses declared);
  - python3-docx finds the same inline shapes with the same EMU sizes;
  - with --soffice, LibreOffice converts the written file to PDF without error.
Files that differ are listed with what differs. Outside ./test.sh: it needs xmllint, rsvg-convert,
python3-docx and, for --soffice, LibreOffice.

Usage: tests/corpus/drawings_corpus.py [--build build/asan] [--soffice] [--out DIR]"""
import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile
import zipfile

import driver_link  # noqa: E402  the one link line of the drivers

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SHARED = os.environ.get("TAVLEN_SHARED", os.path.join(ROOT, "..", "shared"))
DRAWING = re.compile(rb"<w:drawing[\s>]|<w:pict[\s>]|<w:object[\s>]")
REL = re.compile(rb'<Relationship\b[^>]*>')
FALLBACK = re.compile(rb"<mc:Fallback>.*?</mc:Fallback>", re.S)
# What a difference comes from, by what the original body holds.
CAUSES = [
    (rb"drawingml/2006/chart|drawing/2014/chartex|ooxml/drawingml/chart", "charts are the charts issue's"),
    (rb"drawingml/2006/diagram|ooxml/drawingml/diagram", "SmartArt diagrams are left out"),
    (rb"<w:object[\s>]", "embedded objects come back as their pictures"),
    (rb"<w14:contentPart|<w:contentPart|<wpi:", "ink is left out"),
    (rb"<v:imagedata", "VML pictures come back as DrawingML pictures"),
    (rb"<w:txbxContent", "text boxes come back as Tavlen's text boxes"),
    (rb'o:hr="t"', "horizontal rules come back as paragraph borders"),
    (rb"<wp:wsp[\s>]", "shapes of a Strict file (wp:wsp) are not kept"),
    (rb"(?s)<v:group[\s>](?:(?!</v:group>).)*<v:textbox", "a VML group holding text boxes comes back as its text boxes alone"),
]


def body_counts(path):
    with zipfile.ZipFile(path) as z:
        doc = z.read("word/document.xml")
        try:
            rels = z.read("word/_rels/document.xml.rels")
        except KeyError:
            rels = b""
    # A drawing given twice (a choice and its fallback) counts once.
    drawings = len(DRAWING.findall(FALLBACK.sub(b"", doc)))
    media = set()
    for rel in REL.findall(rels):
        target = re.search(rb'Target="([^"]*)"', rel)
        rid = re.search(rb'Id="([^"]*)"', rel)
        if target and rid and b"/image" in rel and b"External" not in rel:
            if re.search(rb'="' + re.escape(rid.group(1)) + rb'"', doc):
                media.add(os.path.basename(target.group(1)))
    return drawings, len(media)


def inline_shapes(path):
    try:
        import docx  # python3-docx
    except ImportError:
        return None
    try:
        return sorted((int(s.width), int(s.height)) for s in docx.Document(path).inline_shapes)
    except Exception as e:  # a file python-docx cannot read counts as its own finding
        return "unreadable: %s" % e


def xmllint_parts(path):
    bad = []
    with zipfile.ZipFile(path) as z, tempfile.TemporaryDirectory() as tmp:
        for name in z.namelist():
            if not (name.endswith(".xml") or name.endswith(".rels")):
                continue
            p = os.path.join(tmp, "part.xml")
            with open(p, "wb") as f:
                f.write(z.read(name))
            if subprocess.run(["xmllint", "--noout", "--nonet", p], capture_output=True).returncode:
                bad.append(name)
    return bad


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "asan"))
    ap.add_argument("--soffice", action="store_true")
    ap.add_argument("--out", default=None)
    args = ap.parse_args()
    driver = os.path.join(args.build, "drawings_roundtrip")
    if not os.path.exists(driver):
        driver_link.link(os.path.join(HERE, "drawings_roundtrip.cpp"), driver, args.build,
                         ["-O1"] + (["-fsanitize=address,undefined"] if "asan" in args.build else []))
    out = args.out or tempfile.mkdtemp(prefix="tavlen-drawings-")
    previews = os.path.join(out, "previews")
    os.makedirs(previews, exist_ok=True)
    files = []
    for f in sorted(glob.glob(os.path.join(SHARED, "corpus", "docx", "**", "*.docx"), recursive=True)):
        try:
            with zipfile.ZipFile(f) as z:
                if DRAWING.search(z.read("word/document.xml")):
                    files.append(f)
        except Exception:
            continue
    totals = {"files": 0, "same": 0, "drawings_in": 0, "drawings_out": 0, "media_in": 0, "media_out": 0}
    differ = []
    for f in files:
        name = os.path.relpath(f, os.path.join(SHARED, "corpus", "docx")).replace("/", "_").replace(" ", "_")[:-5]
        written = os.path.join(out, name + ".docx")
        r = subprocess.run([driver, f, written, previews], capture_output=True, text=True, timeout=300)
        totals["files"] += 1
        if r.returncode:
            differ.append((f, "not round-tripped: " + (r.stderr.strip() or r.stdout.strip())[:200]))
            continue
        d_in, m_in = body_counts(f)
        d_out, m_out = body_counts(written)
        totals["drawings_in"] += d_in
        totals["drawings_out"] += d_out
        totals["media_in"] += m_in
        totals["media_out"] += m_out
        why = []
        if (d_in, m_in) != (d_out, m_out):
            why.append("drawings %d -> %d, media %d -> %d" % (d_in, d_out, m_in, m_out))
        bad = xmllint_parts(written)
        if bad:
            why.append("xmllint: " + " ".join(bad))
        a, b = inline_shapes(f), inline_shapes(written)
        near = (isinstance(a, list) and isinstance(b, list) and len(a) == len(b)
                and all(abs(x[0] - y[0]) <= 64 and abs(x[1] - y[1]) <= 64 for x, y in zip(a, b)))
        if a is not None and a != b and not near:
            why.append("inline shapes %s -> %s" % (a if isinstance(a, str) else len(a), b if isinstance(b, str) else len(b)))
        if args.soffice:
            c = subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", out, written],
                               capture_output=True, text=True, timeout=300)
            if c.returncode or not os.path.exists(written[:-5] + ".pdf"):
                why.append("LibreOffice did not convert it")
        if why:
            with zipfile.ZipFile(f) as z:
                doc = z.read("word/document.xml")
            causes = [c for pattern, c in CAUSES if re.search(pattern, doc)]
            differ.append((f, "; ".join(why) + (" [" + "; ".join(causes) + "]" if causes else "")))
        else:
            totals["same"] += 1
    svgs = glob.glob(os.path.join(previews, "*.svg"))
    bad_svg = [s for s in svgs if subprocess.run(["xmllint", "--noout", "--nonet", s], capture_output=True).returncode
               or subprocess.run(["rsvg-convert", "-w", "64", "-o", os.path.join(out, "check.png"), s], capture_output=True).returncode]
    bad_xml = []
    for x in glob.glob(os.path.join(previews, "*.xml")):
        if subprocess.run(["xmllint", "--noout", "--nonet", x], capture_output=True).returncode:
            bad_xml.append(x)
    for f, why in differ:
        print("DIFFERS %s: %s" % (os.path.relpath(f, SHARED), why))
    print("previews: %d, failing xmllint or rsvg-convert: %d; kept XML not standing alone: %d"
          % (len(svgs), len(bad_svg), len(bad_xml)))
    for s in bad_svg + bad_xml:
        print("  " + s)
    print("files %(files)d, unchanged counts %(same)d; drawings %(drawings_in)d -> %(drawings_out)d; "
          "media %(media_in)d -> %(media_out)d" % totals)
    print("written files and previews in " + out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
