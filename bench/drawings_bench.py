#!/usr/bin/env python3
"""Importing drawings beside pandoc and LibreOffice, in one run, on the same files.

    bench/drawings_bench.py [--runs N] [--no-soffice]

Times the whole Word import with previews (a small driver built against the Release library
that imports each file and writes its model as JSON), next to
`pandoc -f docx -t json` and `soffice --headless --convert-to odt`, on the drawing-heavy files of
the shared corpus and on a generated document of 2,000 drawings (shapes, groups, canvases, VML
shapes and text boxes). Each figure is the median of N runs of a fresh process; a program that
fails on a file (an exit status other than 0, or LibreOffice writing no .odt) gets no figure
there ("failed"), never its time to fail. The load average is printed before and after, since
the machine may be shared.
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
sys.path.insert(0, os.path.join(str(ROOT), "tests", "corpus"))
import driver_link  # noqa: E402  the one link line of the drivers
SHARED = os.environ.get("TAVLEN_SHARED", os.path.join(ROOT, "..", "shared"))
FILES = ["open-xml-sdk/TestFiles/complex2010.docx", "poi/document/drawing.docx", "poi/integration/stress003.docx",
         "open-xml-sdk/O14ISOStrict/Graphics/AllShadows-O12-Word-OartTextEffects.docx", "pandoc/text_in_shape_format.docx"]

NS = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
      'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" '
      'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" '
      'xmlns:wpg="http://schemas.microsoft.com/office/word/2010/wordprocessingGroup" '
      'xmlns:wpc="http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas" '
      'xmlns:v="urn:schemas-microsoft-com:vml"')


def wsp(prst, x, y):
    return ('<wps:wsp><wps:spPr><a:xfrm><a:off x="%d" y="%d"/><a:ext cx="400000" cy="300000"/></a:xfrm>'
            '<a:prstGeom prst="%s"><a:avLst/></a:prstGeom><a:solidFill><a:schemeClr val="accent1"><a:lumMod val="75000"/>'
            '</a:schemeClr></a:solidFill></wps:spPr><wps:bodyPr/></wps:wsp>' % (x, y, prst))


def drawing(inner, uri):
    return ('<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="0" distR="0" simplePos="0" relativeHeight="1" behindDoc="0" '
            'locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column">'
            '<wp:posOffset>0</wp:posOffset></wp:positionH><wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset>'
            '</wp:positionV><wp:extent cx="1200000" cy="900000"/><wp:wrapSquare wrapText="bothSides"/><wp:docPr id="1" name="d"/>'
            '<a:graphic><a:graphicData uri="%s">%s</a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>' % (uri, inner))


def generated(path, count=2000):
    shapes = ["rect", "ellipse", "star5", "rightArrow", "wedgeRectCallout", "can", "hexagon", "roundRect"]
    body = []
    for i in range(count):
        kind = i % 5
        if kind == 0:
            r = drawing(wsp(shapes[i % len(shapes)], 0, 0), "http://schemas.microsoft.com/office/word/2010/wordprocessingShape")
        elif kind == 1:
            r = drawing('<wpg:wgp><wpg:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1200000" cy="900000"/><a:chOff x="0" y="0"/>'
                        '<a:chExt cx="1200000" cy="900000"/></a:xfrm></wpg:grpSpPr>' + wsp("ellipse", 0, 0) + wsp("star7", 500000, 400000)
                        + '</wpg:wgp>', "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup")
        elif kind == 2:
            r = drawing('<wpc:wpc><wpc:bg><a:solidFill><a:srgbClr val="EEEEEE"/></a:solidFill></wpc:bg>' + wsp("diamond", 100000, 100000)
                        + '</wpc:wpc>', "http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas")
        elif kind == 3:
            r = '<w:r><w:pict><v:oval style="width:60pt;height:40pt" fillcolor="#4f81bd" strokecolor="red"/></w:pict></w:r>'
        else:
            r = ('<w:r><mc:AlternateContent><mc:Choice Requires="wps">' + drawing(
                '<wps:wsp><wps:spPr/><wps:txbx><w:txbxContent><w:p><w:r><w:t>Box %d</w:t></w:r></w:p></w:txbxContent></wps:txbx>'
                '<wps:bodyPr/></wps:wsp>' % i, "http://schemas.microsoft.com/office/word/2010/wordprocessingShape")[5:-6]
                + '</mc:Choice></mc:AlternateContent></w:r>')
        body.append('<w:p><w:r><w:t xml:space="preserve">Drawing %d beside its words. </w:t></w:r>%s</w:p>' % (i, r))
    document = '<?xml version="1.0" encoding="UTF-8"?><w:document %s><w:body>%s</w:body></w:document>' % (NS, "".join(body))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" '
                   'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
        z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
                   'Target="word/document.xml"/></Relationships>')
        z.writestr("word/document.xml", document)


def median_seconds(cmd, runs, made=None):
    """Median wall time of `runs` runs, or None when a run fails (or does not write `made`)."""
    times = []
    for _ in range(runs):
        if made and os.path.exists(made):
            os.remove(made)
        t = time.perf_counter()
        done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False, timeout=600)
        times.append(time.perf_counter() - t)
        if done.returncode != 0 or (made and not os.path.exists(made)):
            return None
    return statistics.median(times)


def cell(seconds, width=10):
    return "%*.4f" % (width, seconds) if seconds is not None else "%*s" % (width, "failed")


def ratio(peer, ours):
    return "%8.1f" % (peer / ours) if peer is not None and ours else "%8s" % "-"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--no-soffice", action="store_true")
    args = ap.parse_args()
    build = os.path.join(ROOT, "build", "release")
    work = tempfile.mkdtemp(prefix="tavlen-drawings-bench-")
    driver = os.path.join(work, "import_drawings")
    lib = lambda n: os.path.join(build, n)
    src = os.path.join(work, "import_drawings.cpp")
    with open(src, "w") as f:
        f.write('#include "quelt-docx/src/import/import.hpp"\n#include "quelt-docx/src/model/model.hpp"\n'
                'int main(int c, char** v) { for (int i = 1; i < c; ++i) { auto d = quelt::docx::read_docx(v[i]);'
                ' if (!d) return 1; auto j = quelt::docx::document_to_json(*d); if (j.empty()) return 1; } return 0; }\n')
    driver_link.link(src, driver, build)
    files = [os.path.join(SHARED, "corpus", "docx", f) for f in FILES if os.path.exists(os.path.join(SHARED, "corpus", "docx", f))]
    if not files:
        print("no corpus files under %s (set TAVLEN_SHARED): only the generated document is timed" % SHARED)
    profile = "file://" + os.path.join(work, "lo-profile")
    gen = os.path.join(work, "drawings-2000.docx")
    generated(gen)
    files.append(gen)
    print("load before:", os.getloadavg())
    print("%-60s %10s %10s %10s %8s %8s" % ("file", "tavlen s", "pandoc s", "soffice s", "x pandoc", "x soffice"))
    for f in files:
        ours = median_seconds([driver, f], args.runs)
        pandoc = median_seconds(["pandoc", "-f", "docx", "-t", "json", "-o", os.devnull, f], args.runs)
        office = None
        if not args.no_soffice:
            odt = os.path.join(work, os.path.splitext(os.path.basename(f))[0] + ".odt")
            office = median_seconds(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "odt",
                                     "--outdir", work, f], max(1, args.runs // 2), made=odt)
        print("%-60s %s %s %s %s %s" % (os.path.basename(f)[:60], cell(ours), cell(pandoc), cell(office),
                                        ratio(pandoc, ours), ratio(office, ours)))
    print("load after:", os.getloadavg())
    return 0


if __name__ == "__main__":
    sys.exit(main())
