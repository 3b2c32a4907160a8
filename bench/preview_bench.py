#!/usr/bin/env python3
"""Metafile and TIFF previews beside LibreOffice and ImageMagick, in one run.

    bench/preview_bench.py [--build build/release]

Times build/<build>/bench/preview_bench (Google Benchmark, -DTAVLEN_BENCH=ON) over the
125 EMF and WMF files of ../shared/corpus/metafiles, next to one
`soffice --headless --convert-to png` over the same files, and over the 65 TIFFs next
to `convert 'x.tif[0]' -resize '800x>'` once per file. Prints the load average, MB/s of
input, the ratio to the peer, and the slowest files (from a per-file run of
tests/corpus/preview_corpus.cpp built without sanitizers).
Needs: apt-get install libreoffice-draw-nogui imagemagick (not dependencies of the program).
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, os.path.join(str(ROOT), "tests", "corpus"))
import driver_link  # noqa: E402  the one link line of the drivers
SHARED = Path(os.environ.get("TAVLEN_SHARED", ROOT.parent / "shared"))
if not SHARED.is_dir():
    SHARED = ROOT.parent.parent / "shared"  # a worktree one level further down
CORPUS = SHARED / "corpus" / "metafiles"
MAGICK = "/usr/bin/convert"


def load():
    return os.getloadavg()[0]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=str(ROOT / "build" / "release"))
    args = ap.parse_args()
    build = Path(args.build)
    # An existing Release build keeps its other settings and gains the benchmarks.
    configure = ["cmake", "-S", str(ROOT), "-B", str(build), "-DTAVLEN_BENCH=ON"]
    if not (build / "CMakeCache.txt").exists():
        configure += ["-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release", "-DTAVLEN_APP=OFF", "-DTAVLEN_TESTS=OFF"]
    subprocess.run(configure, check=True, capture_output=True)
    subprocess.run(["cmake", "--build", str(build), "-j6", "--target", "preview_bench", "quelt_docx"], check=True, capture_output=True)
    files = sorted(p for p in CORPUS.rglob("*") if p.is_file())
    metas = [p for p in files if p.suffix.lower() in (".emf", ".wmf")]
    tiffs = [p for p in files if p.suffix.lower() in (".tif", ".tiff")]
    mb_meta = sum(p.stat().st_size for p in metas) / 1e6
    mb_tiff = sum(p.stat().st_size for p in tiffs) / 1e6

    env = dict(os.environ, TAVLEN_PREVIEW_METAFILES=":".join(map(str, metas)), TAVLEN_PREVIEW_TIFFS=":".join(map(str, tiffs)))
    l0 = load()
    out = subprocess.run([str(build / "bench" / "preview_bench"), "--benchmark_format=json"], env=env,
                         capture_output=True, text=True, check=True)
    ours = {b["name"].split("/")[0]: b["real_time"] / 1000.0 for b in json.loads(out.stdout)["benchmarks"]}  # s per pass
    l1 = load()

    with tempfile.TemporaryDirectory() as tmp:
        stage = Path(tmp) / "in"
        stage.mkdir()
        staged = []
        for i, p in enumerate(metas):
            q = stage / f"{i:03d}-{p.name}"
            shutil.copy(p, q)
            staged.append(str(q))
        t0 = time.monotonic()
        subprocess.run(["soffice", "--headless", "--convert-to", "png", "--outdir", str(Path(tmp) / "lo")] + staged,
                       env=dict(os.environ, HOME=str(Path(tmp) / "home")), capture_output=True)
        lo = time.monotonic() - t0
        l2 = load()
        t0 = time.monotonic()
        for i, p in enumerate(tiffs):
            subprocess.run([MAGICK, f"{p}[0]", "-resize", "800x>", str(Path(tmp) / f"{i}.png")], capture_output=True)
        im = time.monotonic() - t0
        l3 = load()

    m, t = ours["BM_PreviewMetafiles"], ours["BM_PreviewTiffs"]
    print(f"EMF+WMF ({len(metas)} files, {mb_meta:.2f} MB): ours {m * 1000:.1f} ms ({mb_meta / m:.1f} MB/s, load {l0:.1f}-{l1:.1f}); "
          f"soffice {lo:.2f} s (load {l2:.1f}); {lo / m:.0f}x")
    print(f"TIFF ({len(tiffs)} files, {mb_tiff:.2f} MB): ours {t * 1000:.1f} ms ({mb_tiff / t:.1f} MB/s); "
          f"convert per file {im:.2f} s (load {l3:.1f}); {im / t:.1f}x")

    # The slowest files, one render each, from a build without sanitizers.
    tool = build / "preview_corpus"
    driver_link.link(str(ROOT / "tests/corpus/preview_corpus.cpp"), str(tool), str(build))
    rows = subprocess.run([str(tool)] + [str(p) for p in metas + tiffs], capture_output=True, text=True).stdout.splitlines()
    rows = sorted((float(r.split("\t")[3]), r.split("\t")[0]) for r in rows)
    print("slowest:")
    for ms, f in rows[-5:][::-1]:
        print(f"  {ms:.1f} ms  {Path(f).relative_to(CORPUS)}")


if __name__ == "__main__":
    main()
