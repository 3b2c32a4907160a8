#!/usr/bin/python3
"""Sections, headers and heading numbers at size: a generated Word file of 200 sections,
each with its own header and footer, and 5,000 numbered headings, opened by our reader
and by LibreOffice, and written back by each.

    bench/word_sections.py [--runs 5]

Prints the median of the runs for: our import (tests/corpus/import_model, JSON out),
`soffice --headless --convert-to odt`, our import and export (import_model IN OUT),
`soffice --headless --convert-to docx`; and the load before and after. Needs the
Release library (build/release) and LibreOffice; it is not run by ./test.sh.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "corpus"))
import sections_check  # noqa: E402  (its driver build)

W = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'


def make(path, sections=200, headings=5000):
    per = headings // sections
    body, rels, types = [], [], []
    n = 0
    for s in range(sections):
        for h in range(per):
            level = 0 if h % 5 == 0 else 1
            body.append(f'<w:p><w:pPr><w:pStyle w:val="Heading{level + 1}"/><w:numPr><w:ilvl w:val="{level}"/>'
                        f'<w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>Heading {n}</w:t></w:r></w:p>')
            body.append(f'<w:p><w:r><w:t>Paragraph under heading {n} with some words to read.</w:t></w:r></w:p>')
            n += 1
        orient = "" if s % 2 == 0 else ' w:orient="landscape"'
        refs = (f'<w:headerReference w:type="default" r:id="h{s}"/><w:footerReference w:type="default" r:id="f{s}"/>'
                f'<w:pgSz w:w="{11906 if s % 2 == 0 else 16838}" w:h="{16838 if s % 2 == 0 else 11906}"'
                f'{orient}/>')
        sect = f'<w:sectPr>{refs}</w:sectPr>'
        body.append(f'<w:p><w:pPr>{sect}</w:pPr></w:p>' if s + 1 < sections else sect)
        rels.append(f'<Relationship Id="h{s}" Type="{REL}/header" Target="header{s}.xml"/>'
                    f'<Relationship Id="f{s}" Type="{REL}/footer" Target="footer{s}.xml"/>')
        types.append(f'<Override PartName="/word/header{s}.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>'
                     f'<Override PartName="/word/footer{s}.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"/>')
    lvls = "".join(f'<w:lvl w:ilvl="{k}"><w:start w:val="1"/><w:numFmt w:val="decimal"/>'
                   f'<w:lvlText w:val="{".".join("%" + str(i + 1) for i in range(k + 1))}"/></w:lvl>' for k in range(9))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", f'{DECL}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
                   '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
                   '<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/>'
                   + "".join(types) + "</Types>")
        z.writestr("_rels/.rels", f'{DECL}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   f'<Relationship Id="rId1" Type="{REL}/officeDocument" Target="word/document.xml"/></Relationships>')
        z.writestr("word/_rels/document.xml.rels", f'{DECL}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   f'<Relationship Id="rS" Type="{REL}/styles" Target="styles.xml"/>'
                   f'<Relationship Id="rN" Type="{REL}/numbering" Target="numbering.xml"/>' + "".join(rels) + "</Relationships>")
        z.writestr("word/document.xml", f'{DECL}<w:document {W}><w:body>{"".join(body)}</w:body></w:document>')
        z.writestr("word/styles.xml", f'{DECL}<w:styles {W}>' + "".join(
            f'<w:style w:type="paragraph" w:styleId="Heading{k}"><w:name w:val="heading {k}"/></w:style>' for k in (1, 2))
            + "</w:styles>")
        z.writestr("word/numbering.xml", f'{DECL}<w:numbering {W}><w:abstractNum w:abstractNumId="0">{lvls}</w:abstractNum>'
                   '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>')
        for s in range(sections):
            z.writestr(f"word/header{s}.xml", f'{DECL}<w:hdr {W}><w:p><w:r><w:t>Header of section {s}</w:t></w:r></w:p></w:hdr>')
            z.writestr(f"word/footer{s}.xml", f'{DECL}<w:ftr {W}><w:p><w:r><w:t>Footer of section {s} </w:t></w:r>'
                       '<w:fldSimple w:instr="PAGE"><w:r><w:t>1</w:t></w:r></w:fldSimple></w:p></w:ftr>')


def timed(cmd, cwd):
    start = time.perf_counter()
    subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=900)
    return time.perf_counter() - start


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    args = ap.parse_args()
    driver = sections_check.build(args.build)
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "sections.docx")
        make(src)
        profile = "-env:UserInstallation=file://" + os.path.join(tmp, "lo-profile")
        soffice = ["soffice", "--headless", profile, "--convert-to"]
        print("load before:", open("/proc/loadavg").read().strip())
        rows = {
            "ours: import": lambda: timed([driver, src], tmp),
            "soffice: convert to odt": lambda: timed(soffice + ["odt", "--outdir", os.path.join(tmp, "odt"), src], tmp),
            "ours: import and export": lambda: timed([driver, src, os.path.join(tmp, "ours.docx")], tmp),
            "soffice: convert to docx": lambda: timed(soffice + ["docx", "--outdir", os.path.join(tmp, "lo"), src], tmp),
        }
        timed(soffice + ["odt", "--outdir", os.path.join(tmp, "warm"), src], tmp)  # the profile is made once
        medians = {}
        for name, run in rows.items():
            medians[name] = statistics.median(run() for _ in range(args.runs))
            print("%-26s median of %d: %.3f s" % (name, args.runs, medians[name]))
        print("import: soffice / ours = %.1fx" % (medians["soffice: convert to odt"] / medians["ours: import"]))
        print("import and export: soffice / ours = %.1fx" % (medians["soffice: convert to docx"] / medians["ours: import and export"]))
        print("load after:", open("/proc/loadavg").read().strip())


if __name__ == "__main__":
    main()
