#!/usr/bin/env python3
"""The Word road through the page against the host-only road, file by file.

    tests/corpus/page_roundtrip.py [--jobs N] [--build DIR] [--out DIR] [FILE...]

For every Word file of ../shared/corpus/docx (or the files named): the host-only round trip
(`docx_export_bench --roundtrip`, built with -DTAVLEN_BENCH=ON in build/release unless --build
says otherwise) and the page road (tests/corpus/page_roundtrip.mjs: the real program opens the
file and saves it as Word through the window, under xvfb-run) each write a Word file. The words
of the two written files (the text of word/document.xml) are compared as multisets (Dice);
files below 99.9% and files one road wrote and the other did not are listed. Not run by
./test.sh.
"""
import argparse
import collections
import concurrent.futures
import os
import re
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SHARED = os.environ.get("TAVLEN_SHARED", os.path.join(ROOT, "..", "shared"))
CORPUS = os.path.join(SHARED, "corpus", "docx")
THRESHOLD = 0.999


def key_of(path):
    rel = os.path.relpath(path, CORPUS) if path.startswith(CORPUS) else os.path.basename(path)
    return re.sub(r"[/ ]", "__", rel)


def words_of(docx):
    try:
        with zipfile.ZipFile(docx) as z:
            xml = z.read("word/document.xml").decode("utf-8", "replace")
    except Exception:
        return None
    text = " ".join(re.findall(r"<w:t(?:\s[^>]*)?>([^<]*)</w:t>", xml))
    text = text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"').replace("&amp;", "&")
    return [w.lower() for w in re.findall(r"\w+", text)]


def agreement(a, b):
    if not a and not b:
        return 1.0
    common = sum((collections.Counter(a) & collections.Counter(b)).values())
    return 2 * common / (len(a) + len(b))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--out", default=os.path.join(ROOT, "build", "page-roundtrip"))
    ap.add_argument("--bench", help="docx_export_bench, when not in the build folder")
    ap.add_argument("files", nargs="*")
    a = ap.parse_args()
    files = a.files or sorted(os.path.join(d, f) for d, _, fs in os.walk(CORPUS) for f in fs if f.lower().endswith((".docx", ".docm", ".dotx", ".dotm")))
    host_dir, page_dir = os.path.join(a.out, "host"), os.path.join(a.out, "page")
    os.makedirs(host_dir, exist_ok=True)
    bench = a.bench or os.path.join(a.build, "bench", "docx_export_bench")

    def host(f):
        target = os.path.join(host_dir, key_of(f) + ".docx")
        subprocess.run([bench, "--roundtrip", f, target], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        return f

    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        list(pool.map(host, files))
    if os.path.exists(os.path.join(page_dir, "status.tsv")):
        os.remove(os.path.join(page_dir, "status.tsv"))
    env = dict(os.environ, TAVLEN_BIN=os.path.join(a.build, "src", "tavlen"))
    subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24", "node", os.path.join(HERE, "page_roundtrip.mjs"), page_dir, "--jobs", str(a.jobs)] + files, env=env, check=False)
    status = {}
    with open(os.path.join(page_dir, "status.tsv"), encoding="utf-8") as fh:
        for line in fh:
            parts = line.rstrip("\n").split("\t")
            status[parts[0]] = parts[1:]
    below, only_host, scores = [], [], []
    for f in files:
        k = key_of(f)
        h = words_of(os.path.join(host_dir, k + ".docx"))
        p = words_of(os.path.join(page_dir, k + ".docx"))
        if h is None:
            continue
        if p is None:
            only_host.append((k, " ".join(status.get(k, ["not run"]))))
            continue
        s = agreement(h, p)
        scores.append(s)
        if s < THRESHOLD:
            below.append((k, s))
    print(f"host road wrote {len([1 for f in files if words_of(os.path.join(host_dir, key_of(f) + '.docx')) is not None])} files; "
          f"page road wrote {len(scores)} of them, {len(only_host)} not")
    if scores:
        print(f"files at >= 99.9% word agreement: {sum(1 for s in scores if s >= THRESHOLD)} of {len(scores)}; mean {sum(scores) / len(scores):.4%}")
    for k, s in sorted(below, key=lambda x: x[1]):
        print(f"  {s:.2%}  {k}")
    for k, why in only_host:
        print(f"  page road failed: {k}: {why}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
