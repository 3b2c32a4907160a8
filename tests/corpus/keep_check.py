#!/usr/bin/env python3
"""What a Word file carries that the editor does not show, through import and export.

    tests/corpus/keep_check.py [--jobs N] [--build DIR] [--out TSV] [--no-office] [FILE...]

For every Word file of ../shared/corpus/docx (or the files named) that the import reads,
`keep_model` (built here from tests/corpus/keep_model.cpp against the Release library in
--build, default build/release) imports it, carries the Document through JSON as the page
does, and exports it. Then:

1. each `keptParts` entry is in the written file under its name with identical bytes;
2. each kept settings child is in the written word/settings.xml byte for byte and in
   order (footnote and endnote properties as the import rebuilt them);
3. author, creation date, custom properties (name, type, value) and the protection
   attributes are equal;
4. every part of the original is accounted for: kept, written again (media by their
   bytes), named in a notice, or of the fixed kinds the import drops by design; the rest
   vanished silently;
5. import -> export -> import gives the same `keptParts`, `settings` and `tableStyles`;
6. LibreOffice converts and python-docx opens every written file (--no-office skips
   LibreOffice).

Prints the figures, the files that carry each kind, and every exception with its cause;
the per-file table goes to --out (default tests/corpus/results/keep_check.tsv). Needs
LibreOffice and python3-docx (`apt-get install -y libreoffice-writer-nogui python3-docx`);
not run by ./test.sh.
"""
import argparse
import collections
import concurrent.futures
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

import driver_link  # noqa: E402  the one link line of the drivers

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SHARED = os.environ.get("TAVLEN_SHARED", os.path.join(ROOT, "..", "shared"))
CORPUS = os.path.join(SHARED, "corpus", "docx")
sys.path.insert(0, HERE)
from export_roundtrip import office_text, python_docx_verdicts  # noqa: E402  one way of asking both programs

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
# Dropped by design: the unread-parts notice leaves these out, and the writer makes its own.
ISO_DATE = re.compile(r"^\d{4}-\d{2}-\d{2}(T\d{2}:\d{2}:\d{2}(\.\d+)?([Zz]|[+-]\d{2}:\d{2}))?$")
MODELLED = re.compile(r"^word/(theme/|footnotes\.xml$|endnotes\.xml$|header\d*\.xml$|footer\d*\.xml$|comments\w*\.xml$|"
                      r"document\d*\.xml$|numbering\.xml$|styles\.xml$|_rels/(header|footer|footnotes|endnotes|comments|"
                      r"numbering|document)\w*\.xml\.rels$)")
BY_DESIGN = {"[Content_Types].xml", "_rels/.rels", "docProps/app.xml", "docProps/core.xml", "docProps/thumbnail.jpeg",
             "docProps/thumbnail.png", "word/fontTable.xml", "word/settings.xml", "word/stylesWithEffects.xml",
             "word/webSettings.xml"}


def build_driver(build, out):
    subprocess.run(["cmake", "--build", build, "-j", "6", "--target", "quelt_docx"], check=True, stdout=subprocess.DEVNULL)
    driver = os.path.join(out, "keep_model")
    driver_link.link(os.path.join(HERE, "keep_model.cpp"), driver, build)
    return driver


def entries(path):
    with zipfile.ZipFile(path) as z:
        return {n: z.read(n) for n in z.namelist()}


def b64(data):
    import base64
    return base64.b64decode(data)


def core(parts):
    text = parts.get("docProps/core.xml", b"").decode("utf-8", "replace")
    creator = re.search(r"<dc:creator>(.*?)</dc:creator>", text, re.S)
    created = re.search(r"<dcterms:created[^>]*>(.*?)</dcterms:created>", text, re.S)
    return (creator.group(1) if creator else "", created.group(1) if created else "")


def custom_properties(parts):
    data = parts.get("docProps/custom.xml")
    if not data:
        return []
    try:
        root = ET.fromstring(data)
    except ET.ParseError:
        return ["unreadable"]
    out = []
    for p in root:
        value = list(p)[0] if len(p) else None
        out.append((p.get("name"), value.tag.split("}")[-1] if value is not None else "", value.text if value is not None else ""))
    return out


def protection(parts):
    data = parts.get("word/settings.xml")
    if not data:
        return {}
    try:
        root = ET.fromstring(data)
    except ET.ParseError:
        return {"unreadable": "1"}
    el = root.find(W + "documentProtection")
    return dict(el.attrib) if el is not None else {}


def examine(index, path, driver, work):
    row = {"file": os.path.relpath(path, CORPUS) if path.startswith(CORPUS) else path, "faults": []}
    folder = os.path.join(work, "%03d" % index)
    os.makedirs(folder, exist_ok=True)
    model1, written, model2, again = (os.path.join(folder, n) for n in ("m1.json", "w.docx", "m2.json", "w2.docx"))
    done = subprocess.run([driver, path, model1, written], capture_output=True, text=True, timeout=300)
    if done.returncode == 3:
        row["status"] = "refused"
        return row
    if done.returncode != 0:
        row["status"] = "failed"
        row["faults"].append("export: " + (done.stderr.strip().splitlines() or ["exit %d" % done.returncode])[-1])
        return row
    row["status"] = "ok"
    row["written"] = written
    with open(model1, encoding="utf-8") as f:
        doc = json.load(f)
    try:
        orig = entries(path)
    except (zipfile.BadZipFile, OSError) as e:
        row["faults"].append("original unreadable by Python: %s" % e)
        return row
    out = entries(written)
    names = [n for n in orig if not n.endswith("/")]
    row["kinds"] = sorted(k for k, test in (
        ("customXml", lambda n: n.startswith("customXml/")), ("glossary", lambda n: n.startswith("word/glossary/")),
        ("people", lambda n: n == "word/people.xml"), ("fonts", lambda n: n.startswith("word/fonts/")),
        ("addins", lambda n: n.startswith("word/webextensions/")), ("label", lambda n: n == "docMetadata/LabelInfo.xml"),
        ("custom", lambda n: n == "docProps/custom.xml")) if any(test(n) for n in names))
    kept = doc.get("keptParts", [])
    row["kept"] = len(kept)

    # 1. Kept parts byte for byte.
    c1 = [p["name"] for p in kept if out.get(p["name"]) != b64(p["data"])]
    row["c1"] = not c1
    row["faults"] += ["1: %s differs or is missing" % n for n in c1]

    # 2. Kept settings children, in order.
    settings = doc.get("settings") or {}
    written_settings = out.get("word/settings.xml", b"").decode("utf-8", "replace")
    at, c2 = 0, []
    for name, text in settings.get("items", []):
        if not text:
            continue
        found = written_settings.find(text, at)
        if found < 0:
            c2.append(name)
        else:
            at = found + len(text)
    row["c2"] = not c2
    row["faults"] += ["2: settings child %s is not in the written part in its place" % n for n in c2]

    # 3. Author, creation date, custom properties, protection.
    c3 = []
    # The writer leaves out a blank author and writes the export time for a missing or
    # unreadable creation date (its own rules); white space at the ends is not compared.
    (a1, d1), (a2, d2) = core(orig), core(out)
    if a1.strip() != a2.strip() or (ISO_DATE.match(d1.strip()) and d1.strip() != d2.strip()):
        c3.append("author/created %r -> %r" % (core(orig), core(out)))
    if custom_properties(orig) != custom_properties(out):
        c3.append("custom properties differ")
    if protection(orig) and protection(orig) != protection(out):
        c3.append("protection %r -> %r" % (protection(orig), protection(out)))
    row["c3"] = not c3
    row["faults"] += ["3: " + f for f in c3]

    # 4. Every part accounted for.
    notes = " ".join(doc.get("importNotes", []))
    kept_names = {p["name"] for p in kept}
    out_media = {hashlib.sha256(v).digest() for n, v in out.items() if n.startswith("word/media/")}
    silent, modelled, media = [], [], []
    for n in names:
        if n in kept_names or n in out or n in BY_DESIGN or n in notes:
            continue
        if n.startswith("word/media/") and hashlib.sha256(orig[n]).digest() in out_media:
            continue
        if n.endswith(".rels"):
            source = re.sub(r"_rels/([^/]*)\.rels$", r"\1", n)
            if source in kept_names or source in out or source in notes or source == "":
                continue
        if MODELLED.match(n):
            modelled.append(n)  # came in as the editor's own content, written anew under the writer's names
        elif n.startswith("word/media/"):
            media.append(n)  # read for the page (a metafile as its preview), not found in the output by its bytes
        else:
            silent.append(n)
    row["c4"] = not silent
    row["silent"] = silent
    row["modelled"] = modelled
    row["media"] = media

    # 5. A second import of the written file gives the same kept records.
    done = subprocess.run([driver, written, model2], capture_output=True, text=True, timeout=300)
    c5 = []
    if done.returncode != 0:
        c5.append("the written file does not import again")
    else:
        with open(model2, encoding="utf-8") as f:
            doc2 = json.load(f)
        first_ids = {p[0] for p in doc.get("tableStyles", [])}
        for key in ("keptParts", "settings", "tableStyles"):
            a, b = doc.get(key), doc2.get(key)
            if key == "tableStyles" and b:
                # The writer's own grid style is a style of the written file the second import keeps.
                b = [p for p in b if p[0] != "TableGrid" or p[0] in first_ids] or None
            if key == "settings" and a and b and not doc.get("furniture"):
                # Without headers the writer has no odd/even setting to place at its marker.
                a = dict(a, items=[i for i in a["items"] if i[0] != "w:evenAndOddHeaders"])
            if (a or None) != (b or None):
                c5.append(key)
    row["c5"] = not c5
    row["faults"] += ["5: %s differs after a second import" % k for k in c5]
    return row


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--out", default=os.path.join(HERE, "results", "keep_check.tsv"))
    ap.add_argument("--no-office", action="store_true")
    ap.add_argument("files", nargs="*")
    args = ap.parse_args()
    files = args.files or sorted(os.path.join(d, f) for d, _, fs in os.walk(CORPUS) for f in fs if f.endswith(".docx"))
    work = tempfile.mkdtemp(prefix="tavlen-keep-")
    driver = build_driver(args.build, work)
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        rows = list(pool.map(lambda a: examine(a[0], a[1], driver, work), enumerate(files)))
    read = [r for r in rows if r["status"] == "ok"]
    # 6. Other programs open every written file.
    verdicts = python_docx_verdicts([r["written"] for r in read])
    for r in read:
        r["docx"] = verdicts.get(r["written"], "no answer") == "ok"
        if not r["docx"]:
            r["faults"].append("6: python-docx: " + verdicts.get(r["written"], "no answer"))
    if not args.no_office:
        def office(r):
            text, why = office_text(r["written"], os.path.dirname(r["written"]), work)
            r["office"] = text is not None
            if text is None:
                r["faults"].append("6: " + why)
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            list(pool.map(office, read))

    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("file\tstatus\tkinds\tkept\tc1\tc2\tc3\tc4\tc5\tpython-docx\toffice\tsilent\tfaults\n")
        for r in rows:
            f.write("\t".join([r["file"], r["status"], ",".join(r.get("kinds", [])), str(r.get("kept", ""))] +
                              [str(r.get(k, "")) for k in ("c1", "c2", "c3", "c4", "c5", "docx", "office")] +
                              [" ".join(r.get("silent", [])), " | ".join(r["faults"])]) + "\n")

    print("files %d, read by the import %d, refused %d, failed %d" % (
        len(rows), len(read), sum(r["status"] == "refused" for r in rows), sum(r["status"] == "failed" for r in rows)))
    kinds = collections.Counter(k for r in read for k in r.get("kinds", []))
    print("files carrying: " + ", ".join("%s %d" % kv for kv in sorted(kinds.items())))
    for key, what in (("c1", "kept parts byte-identical"), ("c2", "settings children in place"),
                      ("c3", "author, date, custom properties, protection"), ("c4", "every part accounted for"),
                      ("c5", "second import gives the same kept records"), ("docx", "python-docx opens"),
                      ("office", "LibreOffice converts")):
        have = [r for r in read if key in r]
        ok = sum(bool(r[key]) for r in have)
        print("(%s) %s: %d/%d (%.1f%%)" % (key, what, ok, len(have), 100.0 * ok / max(1, len(have))))
    for key, what in (("modelled", "parts that came in as the editor's own content and are written anew"),
                      ("media", "media read for the page and not found by their bytes")):
        count = collections.Counter(re.sub(r"\d+", "N", n) for r in read for n in r.get(key, []))
        print("%s: %d in %d files: %s" % (what, sum(count.values()), sum(bool(r.get(key)) for r in read),
                                           ", ".join("%s %d" % kv for kv in count.most_common(8))))
    silent = collections.Counter(re.sub(r"\d+", "N", n) for r in read for n in r.get("silent", []))
    if silent:
        print("parts that vanish silently, by pattern: " + ", ".join("%s %d" % kv for kv in silent.most_common(20)))
    for r in rows:
        if r["faults"]:
            print("  %s: %s" % (r["file"], " | ".join(r["faults"])[:400]))


if __name__ == "__main__":
    main()
