#!/usr/bin/env python3
"""A book-length Word document read whole: memory and speed of the import.

    bench/book_import.py [--mb 120] [--runs 1] [--bench PATH ...] [--keep DIR] [--file DOCX ...]

Generates a Word file whose word/document.xml holds about MB megabytes of plain
paragraphs (each of RUNS runs of text), then runs `import_bench --json` (the whole import
and the Document's JSON, as `import_docx` does) under /usr/bin/time -v with each given
import_bench binary (default: build/release/bench/import_bench), and prints for each:
paragraphs in the document and in the reply, whether the reply carries the "too large"
notice, seconds, MB/s of document.xml, and peak memory. The load (`uptime`) is printed
beside the figures. Each --file (an existing Word file, such as the corpus's largest) is
measured the same way after the generated one. Nothing here is timed inside a test: it
is a measurement.
"""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BENCH = os.path.join(ROOT, "build", "release", "bench", "import_bench")
W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
WORDS = ("the of and to in a is that for it as was with be by on not he this are or his from at which but have an "
         "they you were her she there been one all we their has would when if so no will more can about said what "
         "out up some them other into only time could these two may first then do any like my now over such our "
         "man me even most made after also did many before must through back years where much your way well down "
         "should because each just those people how too little state good very make world still own see men work "
         "long get here between both life being under never day same another know while last might us great old").split()


def sentence(rng, words):
    text = " ".join(rng.choice(WORDS) for _ in range(words))
    return text[0].upper() + text[1:] + "."


def generate(path, megabytes, runs):
    """Streams word/document.xml into the package; returns (paragraphs, document.xml bytes)."""
    rng = random.Random(120)
    # A pool of paragraphs reused in turn: generating 120 MB of random words is slow.
    pool = []
    for _ in range(997):
        pieces = [f'<w:r><w:t xml:space="preserve">{sentence(rng, rng.randint(4, 14))} </w:t></w:r>'
                  for _ in range(runs)]
        pool.append("<w:p>" + "".join(pieces) + "</w:p>")
    head = f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}"><w:body>'
    tail = '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:body></w:document>'
    target = megabytes * 1_000_000
    written = 0
    paragraphs = 0
    types = ('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
             "</Types>")
    rels = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
            "</Relationships>")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        z.writestr("[Content_Types].xml", types)
        z.writestr("_rels/.rels", rels)
        with z.open("word/document.xml", "w", force_zip64=True) as out:
            out.write(head.encode())
            written += len(head)
            chunk = []
            size = 0
            while written + size < target - len(tail):
                p = pool[paragraphs % len(pool)]
                chunk.append(p)
                size += len(p)
                paragraphs += 1
                if size > 4_000_000:
                    out.write("".join(chunk).encode())
                    written += size
                    chunk, size = [], 0
            out.write("".join(chunk).encode())
            written += size
            out.write(tail.encode())
            written += len(tail)
    return paragraphs, written


def measure(bench, path):
    with tempfile.TemporaryFile() as reply:
        start = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-v", bench, "--json", path], stdout=reply, stderr=subprocess.PIPE,
                              text=False)
        seconds = time.perf_counter() - start
        err = done.stderr.decode(errors="replace")
        peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", err)
        reply.seek(0)
        paragraphs = 0
        too_large = False
        error = None
        carry = b""
        while True:
            block = reply.read(1 << 22)
            if not block:
                break
            data = carry + block
            paragraphs += data.count(b'{"kind":"p"')
            too_large = too_large or b"too large to come in whole" in data
            if data.startswith(b"ERROR"):
                error = data.split(b"\n", 1)[0].decode(errors="replace")
            carry = data[-16:]
            paragraphs -= carry.count(b'{"kind":"p"')
        paragraphs += carry.count(b'{"kind":"p"')
    return {"rc": done.returncode, "seconds": seconds, "peak_mb": int(peak.group(1)) / 1024 if peak else None,
            "paragraphs": paragraphs, "too_large": too_large, "error": error}


def report(benches, path, size, paragraphs):
    """One line per import_bench; `paragraphs` None: the file's count is not known."""
    for label, bench in benches:
        load = subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip().split("load average:")[-1]
        r = measure(bench, path)
        whole = "yes" if (paragraphs is None or r["paragraphs"] == paragraphs) and not r["too_large"] and r["rc"] == 0 \
            else "NO"
        if r["error"]:
            whole = "ERROR"
        peak = f"{r['peak_mb']:8.0f}" if r["peak_mb"] else f"{'-':>8}"
        print(f"{label[-28:]:28} {r['paragraphs']:10d} {whole:>6} {r['seconds']:7.1f} {size / 1e6 / r['seconds']:7.1f} "
              f"{peak}  {load.strip()}")
        if r["error"]:
            print("  ", r["error"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mb", type=int, default=120, help="megabytes of word/document.xml")
    parser.add_argument("--runs", type=int, default=1, help="runs of text per paragraph")
    parser.add_argument("--bench", action="append", help="import_bench binaries to compare (label=path)")
    parser.add_argument("--keep", help="folder to keep the generated file in")
    parser.add_argument("--file", action="append", default=[], help="a Word file to measure as well")
    args = parser.parse_args()
    benches = []
    for spec in args.bench or [f"this build={BENCH}"]:
        label, _, path = spec.rpartition("=")
        benches.append((label or path, path))
    for _, path in benches:
        if not os.access(path, os.X_OK):
            sys.exit(f"{path} is missing: cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTAVLEN_BENCH=ON "
                     "&& cmake --build build/release --target import_bench")
    scratch = args.keep or tempfile.mkdtemp(prefix="tavlen-book-")
    os.makedirs(scratch, exist_ok=True)
    path = os.path.join(scratch, f"book-{args.mb}mb-{args.runs}runs.docx")
    paragraphs, size = generate(path, args.mb, args.runs)
    print(f"generated: {paragraphs} paragraphs of {args.runs} run(s), word/document.xml {size / 1e6:.1f} MB, "
          f"file {os.path.getsize(path) / 1e6:.1f} MB")
    print(f"{'import_bench':28} {'paragraphs':>10} {'whole':>6} {'s':>7} {'MB/s':>7} {'peak MB':>8}  load")
    report(benches, path, size, paragraphs)
    for extra in args.file:
        with zipfile.ZipFile(extra) as z:
            size = max((i.file_size for i in z.infolist() if re.fullmatch(r"word/document\d*\.xml", i.filename)),
                       default=0)
        print(f"{os.path.basename(extra)}: word/document.xml {size / 1e6:.1f} MB")
        report(benches, extra, size, None)
    if not args.keep:
        os.remove(path)
        os.rmdir(scratch)


if __name__ == "__main__":
    main()
