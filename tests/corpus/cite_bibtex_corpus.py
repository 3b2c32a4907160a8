#!/usr/bin/env python3
"""The citation library's BibTeX import beside pandoc, on every .bib file of the corpus.

    tests/corpus/cite_bibtex_corpus.py [--out FILE]

Each file goes through `cite_import_bibtex` into a scratch library (build/release/bench/
cite_bench --dump, built with -DTAVLEN_BENCH=ON) and through `pandoc -f bibtex -t csljson`;
entries are paired by id and compared on id, type, title, author and editor (family and
given), issued, container-title, volume, issue, page, publisher, DOI, URL and ISBN.
Prints agreement per file and per field, and each kind of difference with one example.
Files whose bytes are not UTF-8 must get the "cannot read" sentence and add nothing.
pandoc must be installed (`apt-get install -y pandoc`); this is not part of ./test.sh.
"""
import argparse
import collections
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TOOL = os.path.join(ROOT, "build", "release", "bench", "cite_bench")
SHARED = os.environ.get("TAVLEN_SHARED", os.path.join(ROOT, "..", "shared"))
FIELDS = ["id", "type", "title", "author", "editor", "issued", "container-title", "volume", "issue", "page",
          "publisher", "DOI", "URL", "ISBN"]


def ours(path):
    out = subprocess.run([TOOL, "--dump", path], capture_output=True, text=True, check=True).stdout.splitlines()
    head = json.loads(out[0])
    return head, [json.loads(line) for line in out[1:]]


def theirs(path):
    r = subprocess.run(["pandoc", "-f", "bibtex", "-t", "csljson", path], capture_output=True)
    if r.returncode != 0:
        return None, r.stderr.decode("utf-8", "replace").strip()
    return json.loads(r.stdout.decode("utf-8")), None


def norm(field, v):
    if v is None:
        return None
    if field in ("author", "editor"):
        return [(n.get("family", n.get("literal")), n.get("given")) for n in v]
    if field == "issued":
        parts = v.get("date-parts") if isinstance(v, dict) else None
        return [[int(x) for x in p] for p in parts] if parts else v
    if isinstance(v, (int, float)):
        return str(v)
    if isinstance(v, list) and v and field == "ISBN":
        return v[0]
    return v


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out")
    args = ap.parse_args()
    if not os.path.exists(TOOL):
        sys.exit(f"{TOOL} is missing: configure build/release with -DTAVLEN_BENCH=ON and build cite_bench")
    files = sorted(os.path.join(d, f) for d, _, fs in os.walk(os.path.join(SHARED, "corpus", "bibtex"))
                   for f in fs if f.endswith(".bib"))
    lines = []
    say = lambda s="": (print(s), lines.append(s))
    per_field = collections.defaultdict(lambda: [0, 0])  # agree, compared
    kinds = collections.OrderedDict()
    unreadable, faults = [], []
    say(f"{len(files)} files; fields: {', '.join(FIELDS)}")
    say()
    say(f"{'file':52} {'ours':>5} {'pandoc':>6} {'paired':>6} {'agree':>7}")
    for path in files:
        name = os.path.relpath(path, os.path.join(SHARED, "corpus", "bibtex"))
        raw = open(path, "rb").read()
        try:
            raw.decode("utf-8")
            utf8 = True
        except UnicodeDecodeError:
            utf8 = False
        head, works = ours(path)
        if not utf8:
            ok = "error" in head and head["error"].startswith("cannot read ") and not works
            unreadable.append((name, ok, head.get("error", "")))
            if not ok:
                faults.append(f"{name}: not UTF-8 but imported: {head}")
            say(f"{name:52} {'-':>5} {'-':>6} {'-':>6}  not UTF-8: {'refused' if ok else 'IMPORTED'}")
            continue
        if "error" in head:
            faults.append(f"{name}: {head['error']}")
            say(f"{name:52} error: {head['error']}")
            continue
        items, err = theirs(path)
        if items is None:
            say(f"{name:52} {len(works):5} pandoc failed: {err[:60]}")
            continue
        by_id = {}
        for it in items:
            by_id.setdefault(it.get("id"), it)
        mine = {}
        for w in works:
            mine.setdefault(w.get("id"), w)
        paired = [k for k in mine if k in by_id]
        agree = total = 0
        for k in paired:
            a, b = mine[k], by_id[k]
            for f in FIELDS:
                va, vb = norm(f, a.get(f)), norm(f, b.get(f))
                if va is None and vb is None:
                    continue
                total += 1
                per_field[f][1] += 1
                if va == vb:
                    agree += 1
                    per_field[f][0] += 1
                    continue
                kind = (f, "only pandoc" if va is None else "only ours" if vb is None else "differs")
                if kind not in kinds:
                    kinds[kind] = [0, f"{name} [{k}]: ours {json.dumps(va, ensure_ascii=False)[:90]} | pandoc {json.dumps(vb, ensure_ascii=False)[:90]}"]
                kinds[kind][0] += 1
        say(f"{name:52} {len(works):5} {len(items):6} {len(paired):6} {agree:4}/{total:<4}")
    say()
    say("Per field (values present on either side, entries paired by id):")
    for f in FIELDS:
        a, t = per_field[f]
        say(f"  {f:16} {a:5}/{t:<5} {100.0 * a / t if t else 100:5.1f}%")
    say()
    say("Kinds of difference (count, one example):")
    for (f, k), (n, ex) in kinds.items():
        say(f"  {f} {k}: {n}")
        say(f"      {ex}")
    say()
    say(f"Not UTF-8: {len(unreadable)} files, {sum(1 for _, ok, _ in unreadable if ok)} refused with \"cannot read\"")
    if unreadable:
        say(f"  e.g. {unreadable[0][2]}")
    for f in faults:
        say("FAULT: " + f)
    if args.out:
        with open(args.out, "w") as o:
            o.write("\n".join(lines) + "\n")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
