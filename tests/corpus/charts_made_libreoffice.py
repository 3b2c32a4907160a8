#!/usr/bin/env python3
"""Charts made in the editor, saved as Word, as LibreOffice reads them.

    tests/corpus/charts_made_libreoffice.py [--build DIR]

For each of the five chart types Word gets as charts (bar, column, line, area, pie), the
chart record is made the way the chart dialog makes it (TavlenCharts of web/charts.js
under node: the type's sample with typed values and a title, normalised) and handed to
the Word writer as the page hands it (a picture block carrying its table;
tests/corpus/export_model linked against the Release library of --build). LibreOffice
converts each written file to flat ODT (`soffice --headless --convert-to fodt`) and to
PDF; the chart it finds (a draw:object holding chart:chart) must be of the matching class
and hold the record's series names, category labels and values. Needs node, g++ and
LibreOffice; not run by ./test.sh.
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

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def link_tool(build_dir, source, out):
    """A driver of tests/corpus linked against the Release libraries of `build_dir`."""
    libs = subprocess.run(["pkg-config", "--libs", "libzip", "zlib", "icu-uc", "libtiff-4", "libpng", "libjpeg", "javascriptcoregtk-4.1"], check=True,
                          capture_output=True, text=True).stdout.split()
    archives = [os.path.join(build_dir, d, "lib" + d.replace("-", "_") + ".a")
                for d in ("quelt-docx", "quelt-cite", "quelt-embed", "quelt-container", "quelt-json")]
    subprocess.run(["g++", "-std=c++23", "-O2", "-I" + ROOT, "-I" + os.path.join(ROOT, "quelt-docx", "src"),
                    os.path.join(HERE, source)] + [a for a in archives if os.path.exists(a)] + libs +
                   ["-lcrypto", "-lpthread", "-o", out], check=True)
    return out

# One record per type, as the dialog saves it after a person typed over the sample.
NODE_MAKE = r"""
const C = require(process.argv[1]);
const out = [];
for (const type of C.WORD_TYPES) {
  const spec = C.sample(type);
  spec.title = 'Made as ' + type;
  spec.columns[1] = 'North & <South>';
  spec.rows[0][1] = '12.5';
  spec.rows[2][0] = 'Quarter "C"';
  if (type !== 'pie') spec.rows[3][2] = '-1.25';
  if (!C.wordChart(spec)) throw new Error(type + ' would not go to Word as a chart');
  out.push(C.normalise(spec));
}
process.stdout.write(JSON.stringify(out));
"""

# The class LibreOffice gives each type, and whether its bars lie (LibreOffice's "vertical").
CLASSES = {"bar": ("chart:bar", True), "column": ("chart:bar", False), "line": ("chart:line", False),
           "area": ("chart:area", False), "pie": ("chart:circle", False)}
PNG = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=="


def cell_text(cell):
    return html.unescape(re.sub(r"<[^>]*>", "", "".join(re.findall(r"<text:p\b[^>]*>(.*?)</text:p>", cell, re.S))))


def chart_of(fodt):
    """(class, vertical, series names, labels, values per series) of the first chart, or None."""
    text = open(fodt, encoding="utf-8").read()
    for o in re.findall(r"<draw:object\b[^>]*>(.*?)</draw:object>", text, re.S):
        m = re.search(r'<chart:chart\b[^>]*chart:class="([^"]+)"', o)
        if not m:
            continue
        styles = re.findall(r"<chart:plot-area\b[^>]*chart:style-name=\"([^\"]+)\"", o)
        vertical = any(re.search(r'<style:style style:name="%s"[^>]*>.*?chart:vertical="true"' % re.escape(s), o, re.S)
                       for s in styles)
        table = re.search(r"<table:table\b.*?</table:table>", o, re.S).group(0)
        rows = re.findall(r"<table:table-row\b[^>]*>(.*?)</table:table-row>", table, re.S)
        cells = [re.findall(r"<table:table-cell\b[^>]*?(?:/>|>.*?</table:table-cell>)", r, re.S) for r in rows]
        head = [cell_text(c) for c in cells[0][1:]]
        labels, values = [], [[] for _ in head]
        for r in cells[1:]:
            labels.append(cell_text(r[0]))
            for i, c in enumerate(r[1:len(head) + 1]):
                v = re.search(r'office:value="([^"]+)"', c)
                values[i].append(float(v.group(1)) if v else None)
        return m.group(1), vertical, head, labels, values
    return None


def wanted(spec):
    series = spec["columns"][1:]
    if spec["type"] == "pie":
        series = series[:1]
    labels = [r[0] for r in spec["rows"]]
    values = [[float(r[i + 1]) for r in spec["rows"]] for i in range(len(series))]
    return series, labels, values


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    args = ap.parse_args()
    made = subprocess.run(["node", "-e", NODE_MAKE, os.path.join(ROOT, "web", "charts.js")], check=True, capture_output=True, text=True)
    specs = json.loads(made.stdout)
    work = tempfile.mkdtemp(prefix="charts-made-")
    failures = 0
    try:
        exporter = link_tool(args.build, "export_model.cpp", os.path.join(work, "export_model"))
        for spec in specs:
            t = spec["type"]
            model = {"blocks": [{"kind": "p", "style": "Body", "runs": [{"text": "A " + t + " chart made in Tavlen."}]},
                                {"kind": "image", "mime": "image/png", "data": PNG, "alt": spec["title"], "widthPx": 560, "heightPx": 300,
                                 "chart": spec}]}
            src, docx = os.path.join(work, t + ".json"), os.path.join(work, t + ".docx")
            with open(src, "w", encoding="utf-8") as f:
                json.dump(model, f)
            subprocess.run([exporter, src, docx], check=True)
            out = os.path.join(work, t)
            os.makedirs(out)
            profile = "file://" + os.path.join(work, "profile")
            for to in ("fodt", "pdf"):
                subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", to, "--outdir", out, docx],
                               capture_output=True, timeout=300)
            fodt, pdf = os.path.join(out, t + ".fodt"), os.path.join(out, t + ".pdf")
            got = chart_of(fodt) if os.path.exists(fodt) else None
            series, labels, values = wanted(spec)
            want = (CLASSES[t][0], CLASSES[t][1], series, labels, values)
            ok = got == want and os.path.exists(pdf)
            failures += not ok
            print(f"{'ok  ' if ok else 'FAIL'} {t}: LibreOffice reads {got}" + ("" if ok else f"; wanted {want}") +
                  f"; pdf {'yes' if os.path.exists(pdf) else 'no'}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
