#!/usr/bin/env python3
"""The import of Word files with charts beside pandoc and LibreOffice, in one run.

    bench/charts_bench.py [--pandoc-runs N] [--keep DIR]

Times `read_docx` and the Document's JSON (build/bench/bench/import_bench, a Google
Benchmark binary of a Release build made with -DTAVLEN_BENCH=ON) on the shared corpus's
Word files that hold charts and on a generated document of 200 charts, each with its
embedded workbook; then `pandoc -f docx -t json` on each file (median of N runs) and
`soffice --headless --convert-to odt` on each. Then the export: the Word writer alone on
each file's imported Document and the whole round trip (import, the page's JSON crossing,
export to a file), from build/bench/bench/docx_export_bench, beside
`soffice --headless --convert-to docx` of each file. Prints each file's times and the
ratios of the totals, with the machine's load before and after each part.
"""
import argparse
import io
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BENCH = os.environ.get("TAVLEN_IMPORT_BENCH", os.path.join(ROOT, "build", "bench", "bench", "import_bench"))
EXPORT_BENCH = os.environ.get("TAVLEN_EXPORT_BENCH", os.path.join(os.path.dirname(BENCH), "docx_export_bench"))
SHARED = os.environ.get("TAVLEN_SHARED", os.path.join(ROOT, "..", "shared"))

C = "http://schemas.openxmlformats.org/drawingml/2006/chart"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def chart_files(prefixes=("word/charts/",)):
    """The corpus's Word files with a part under one of `prefixes`."""
    root = os.path.join(SHARED, "corpus", "docx")
    out = []
    for folder, _, names in os.walk(root):
        for n in names:
            if not n.endswith(".docx"):
                continue
            p = os.path.join(folder, n)
            try:
                with zipfile.ZipFile(p) as z:
                    if any(i.startswith(prefixes) for i in z.namelist()):
                        out.append(p)
            except (zipfile.BadZipFile, OSError):
                pass
    return sorted(out)


def workbook(i):
    b = io.BytesIO()
    with zipfile.ZipFile(b, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="xml" ContentType="application/xml"/></Types>')
        z.writestr("xl/workbook.xml", f'<workbook><sheets><sheet name="Sheet{i}"/></sheets></workbook>')
        z.writestr("xl/worksheets/sheet1.xml", "<worksheet>" + "<row/>" * 50 + "</worksheet>")
    return b.getvalue()


def chart_part(i):
    def series(s):
        cats = "".join(f'<c:pt idx="{k}"><c:v>Q{k + 1}</c:v></c:pt>' for k in range(4))
        vals = "".join(f'<c:pt idx="{k}"><c:v>{(i * 7 + s * 3 + k) % 11 + 1}</c:v></c:pt>' for k in range(4))
        return (f'<c:ser><c:idx val="{s}"/><c:order val="{s}"/><c:tx><c:strRef><c:f>Sheet1!${chr(66 + s)}$1</c:f><c:strCache><c:ptCount val="1"/>'
                f'<c:pt idx="0"><c:v>Series {s + 1}</c:v></c:pt></c:strCache></c:strRef></c:tx><c:cat><c:strRef><c:f>Sheet1!$A$2:$A$5</c:f>'
                f'<c:strCache><c:ptCount val="4"/>{cats}</c:strCache></c:strRef></c:cat><c:val><c:numRef><c:f>Sheet1!${chr(66 + s)}$2:${chr(66 + s)}$5</c:f>'
                f'<c:numCache><c:formatCode>General</c:formatCode><c:ptCount val="4"/>{vals}</c:numCache></c:numRef></c:val></c:ser>')
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><c:chartSpace xmlns:c="{C}" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:r="{R}">'
            f'<c:chart><c:title><c:tx><c:rich><a:p><a:r><a:t>Chart {i}</a:t></a:r></a:p></c:rich></c:tx></c:title><c:plotArea><c:barChart><c:barDir val="col"/><c:grouping val="clustered"/>'
            + "".join(series(s) for s in range(3)) +
            '<c:axId val="1"/><c:axId val="2"/></c:barChart><c:catAx><c:axId val="1"/><c:crossAx val="2"/></c:catAx><c:valAx><c:axId val="2"/><c:crossAx val="1"/></c:valAx></c:plotArea></c:chart>'
            '<c:externalData r:id="rId1"><c:autoUpdate val="0"/></c:externalData></c:chartSpace>')


def generated(path, count=200):
    body, rels, overrides = [], [], []
    for i in range(1, count + 1):
        body.append(f'<w:p><w:r><w:t>Figure {i} shows the quarter.</w:t></w:r></w:p><w:p><w:r><w:drawing><wp:inline><wp:extent cx="5486400" cy="3200400"/>'
                    f'<wp:docPr id="{i}" name="Chart {i}"/><a:graphic><a:graphicData uri="{C}"><c:chart r:id="rIdC{i}"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>')
        rels.append(f'<Relationship Id="rIdC{i}" Type="{R}/chart" Target="charts/chart{i}.xml"/>')
        overrides.append(f'<Override PartName="/word/charts/chart{i}.xml" ContentType="application/vnd.openxmlformats-officedocument.drawingml.chart+xml"/>')
    doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
           f'xmlns:r="{R}" xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
           f'xmlns:c="{C}"><w:body>' + "".join(body) + "</w:body></w:document>")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
                   '<Default Extension="xlsx" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"/>'
                   '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
                   + "".join(overrides) + "</Types>")
        z.writestr("_rels/.rels", f'<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   f'<Relationship Id="rId1" Type="{R}/officeDocument" Target="word/document.xml"/></Relationships>')
        z.writestr("word/document.xml", doc)
        z.writestr("word/_rels/document.xml.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   + "".join(rels) + "</Relationships>")
        for i in range(1, count + 1):
            z.writestr(f"word/charts/chart{i}.xml", chart_part(i))
            z.writestr(f"word/charts/_rels/chart{i}.xml.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                       f'<Relationship Id="rId1" Type="{R}/package" Target="../embeddings/Microsoft_Excel_Worksheet{i}.xlsx"/></Relationships>')
            z.writestr(f"word/embeddings/Microsoft_Excel_Worksheet{i}.xlsx", workbook(i))


def load():
    return open("/proc/loadavg").read().split()[0]


def ours(files, binary=BENCH, variable="TAVLEN_IMPORT_BENCH_FILES", kind="import_docx"):
    """Seconds per file of the benchmarks named `kind`/<file>."""
    env = dict(os.environ, **{variable: ":".join(files)})
    out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_filter=^" + kind + "/"], env=env, capture_output=True,
                         text=True, check=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        # Google Benchmark adds "/min_time:..." and "/real_time" to the name it was registered with.
        name = re.sub(r"(/min_time:[0-9.]+|/real_time)+$", "", b["name"].split("/", 1)[1])
        if "error_occurred" in b:
            continue
        times[name] = b["real_time"] / 1000.0  # ms -> s
    return times


def pandoc(path, runs):
    got = []
    for _ in range(runs):
        t = time.perf_counter()
        r = subprocess.run(["pandoc", "-f", "docx", "-t", "json", path, "-o", os.devnull], capture_output=True)
        got.append(time.perf_counter() - t)
        if r.returncode != 0:
            return None
    return statistics.median(got)


def soffice_all(files, out_dir, to="odt"):
    """Seconds for all files, one soffice call each (a call that hangs is cut at 180 s)."""
    profile = tempfile.mkdtemp(prefix="charts-bench-lo-")
    took = 0.0
    for f in files:
        t = time.perf_counter()
        try:
            subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to", to, "--outdir", out_dir, f],
                           capture_output=True, timeout=180)
        except subprocess.TimeoutExpired:
            print(f"soffice did not finish {f} in 180 s")
        took += time.perf_counter() - t
    shutil.rmtree(profile, ignore_errors=True)
    return took


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pandoc-runs", type=int, default=3)
    ap.add_argument("--keep")
    a = ap.parse_args()
    if not os.path.exists(BENCH):
        sys.exit(f"{BENCH} is not built (cmake -DTAVLEN_BENCH=ON, target import_bench)")
    work = a.keep or tempfile.mkdtemp(prefix="charts-bench-")
    os.makedirs(work, exist_ok=True)
    big = os.path.join(work, "200-charts.docx")
    generated(big)
    files = chart_files() + [big]
    print(f"load before: {load()}")
    mine = ours(files)
    rows, total_ours, total_pandoc = [], 0.0, 0.0
    for f in files:
        p = pandoc(f, a.pandoc_runs)
        o = mine.get(f)
        if o is None or p is None:
            rows.append((f, o, p))
            continue
        total_ours += o
        total_pandoc += p
        rows.append((f, o, p))
    lo_dir = os.path.join(work, "odt")
    os.makedirs(lo_dir, exist_ok=True)
    lo = soffice_all([f for f, o, p in rows if o is not None], lo_dir)
    total_all_ours = sum(o for _, o, _ in rows if o is not None)
    for f, o, p in rows:
        name = os.path.relpath(f, SHARED) if f.startswith(SHARED) else os.path.basename(f)
        ours_text = f"{o * 1000:9.2f} ms" if o is not None else "   refused"
        pandoc_text = f"{p * 1000:9.1f} ms  {p / o:6.1f}x" if (o and p) else "      n/a"
        print(f"{name:80s} tavlen {ours_text}   pandoc {pandoc_text}")
    print(f"total (files both read): tavlen {total_ours:.3f} s, pandoc {total_pandoc:.3f} s, {total_pandoc / total_ours:.1f}x")
    print(f"all files: tavlen {total_all_ours:.3f} s, LibreOffice (soffice per file, odt) {lo:.2f} s, {lo / total_all_ours:.1f}x")
    print(f"load after: {load()}")
    export(files, work)


def export(files, work):
    if not os.path.exists(EXPORT_BENCH):
        print(f"{EXPORT_BENCH} is not built (cmake -DTAVLEN_BENCH=ON, target docx_export_bench): no export figures")
        return
    print(f"export, load before: {load()}")
    alone = ours(files, EXPORT_BENCH, "TAVLEN_EXPORT_BENCH_FILES", "export_imported")
    whole = ours(files, EXPORT_BENCH, "TAVLEN_EXPORT_BENCH_FILES", "roundtrip")
    done = [f for f in files if f in alone and f in whole]
    out_dir = os.path.join(work, "docx")
    os.makedirs(out_dir, exist_ok=True)
    each = {}
    for f in done:
        each[f] = soffice_all([f], out_dir, "docx")
    for f in done:
        name = os.path.relpath(f, SHARED) if f.startswith(SHARED) else os.path.basename(f)
        print(f"{name:80s} export {alone[f] * 1000:8.2f} ms  round trip {whole[f] * 1000:8.2f} ms  "
              f"soffice docx {each[f] * 1000:8.0f} ms  {each[f] / whole[f]:6.1f}x")
    a, w, lo = sum(alone[f] for f in done), sum(whole[f] for f in done), sum(each.values())
    print(f"export of {len(done)} files: tavlen export {a:.3f} s, round trip {w:.3f} s; LibreOffice (soffice per file, docx) {lo:.2f} s: "
          f"{lo / a:.1f}x the export, {lo / w:.1f}x the round trip")
    print(f"export, load after: {load()}")


if __name__ == "__main__":
    main()
