#!/usr/bin/env python3
"""The BibTeX import and the library list, beside pandoc, in one run.

    bench/cite_bench.py [--entries N] [--pandoc-runs N] [--keep FILE]

Generates a BibTeX file of N entries (default 10,000) from the entries of the corpus's
biblatex-examples.bib under new keys, times `cite_import_bibtex` of it into an empty
library and `cite_list` on the library it made (build/release/bench/cite_bench, built with
-DTAVLEN_BENCH=ON), and `pandoc -f bibtex -t csljson` of the same file; prints each
figure with the load average. pandoc must be installed (`apt-get install -y pandoc`).
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BENCH = os.path.join(ROOT, "build", "release", "bench", "cite_bench")
SHARED = os.environ.get("TAVLEN_SHARED", os.path.join(ROOT, "..", "shared"))


def load():
    return "load average " + open("/proc/loadavg").read().split()[0]


def generate(n, out):
    text = open(os.path.join(SHARED, "corpus", "bibtex", "biblatex-examples.bib"), encoding="utf-8").read()
    chunks = re.split(r"(?m)^(?=@)", text)
    strings = [c for c in chunks if re.match(r"@string", c, re.I)]
    entries = [c for c in chunks if c.startswith("@") and not re.match(r"@(string|comment|preamble)", c, re.I)]
    with open(out, "w", encoding="utf-8") as f:
        f.write("".join(strings))
        for i in range(n):
            e = entries[i % len(entries)]
            f.write(re.sub(r"^(@\w+\{)[^,]*,", lambda m: f"{m.group(1)}gen{i:05d},", e, count=1))
    return os.path.getsize(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--entries", type=int, default=10000)
    ap.add_argument("--pandoc-runs", type=int, default=3)
    ap.add_argument("--keep")
    args = ap.parse_args()
    if not os.path.exists(BENCH):
        sys.exit(f"{BENCH} is missing: configure build/release with -DTAVLEN_BENCH=ON and build cite_bench")
    with tempfile.TemporaryDirectory() as tmp:
        bib = args.keep or os.path.join(tmp, "generated.bib")
        size = generate(args.entries, bib)
        print(f"{args.entries} entries, {size / 1e6:.1f} MB")
        pandoc = []
        for _ in range(args.pandoc_runs):
            before = load()
            t = time.perf_counter()
            subprocess.run(["pandoc", "-f", "bibtex", "-t", "csljson", bib], check=True, stdout=subprocess.DEVNULL)
            pandoc.append(time.perf_counter() - t)
            print(f"pandoc -f bibtex -t csljson: {pandoc[-1]:.2f} s ({before})")
        before = load()
        r = subprocess.run([BENCH, "--benchmark_format=json"], env=dict(os.environ, CITE_BENCH_BIB=bib),
                           check=True, capture_output=True, text=True)
        runs = json.loads(r.stdout)["benchmarks"]
        imports = [b["real_time"] for b in runs if b["name"].startswith("BM_ImportBibtex") and b.get("run_type") == "iteration"]
        lists = [b for b in runs if b["name"].startswith("BM_CiteList") and b.get("run_type") == "iteration"]
        for ms in imports:
            print(f"cite_import_bibtex into an empty library: {ms:.0f} ms ({before}, after {load()})")
        med = statistics.median(imports)
        print(f"median import {med:.0f} ms: {statistics.median(pandoc) * 1000 / med:.1f}x faster than pandoc's median "
              f"{statistics.median(pandoc):.2f} s")
        for b in lists:
            mbps = b["bytes_per_second"] / 1e6
            print(f"cite_list over {b['log_MB']:.1f} MB of log: {b['real_time']:.0f} ms, {mbps:.0f} MB/s ({load()})")


if __name__ == "__main__":
    main()
