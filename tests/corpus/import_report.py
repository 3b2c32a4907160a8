#!/usr/bin/env python3
"""How the Word import compares with pandoc on the shared corpus of Word files.

    tests/corpus/import_report.py [--jobs N] [--worst N] [FILE...]

For every Word file of ../shared/corpus/docx (or the files named) it prints the outcome
of the import (blocks read, or the import's sentence), the word-level agreement of the
import's plain text with pandoc's (`pandoc -f docx -t json`, its text without comments,
pictures and equations), and the counts of headings, list items, tables and notes in
the import and in pandoc's. At the end: the mean
agreement over the files pandoc reads, the share of files whose heading, list-item and
table counts all agree, and the files that agree least, with the words only one side
has. It uses build/release/bench/import_bench (built with -DTAVLEN_BENCH=ON) for the
import and needs pandoc installed (`apt-get install -y pandoc`); it is not run by
./test.sh.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
BENCH = os.path.join(ROOT, "build", "release", "bench", "import_bench")
SHARED = os.environ.get("TAVLEN_SHARED", os.path.join(ROOT, "..", "shared"))
TIMEOUT = 300

EDGE = re.compile(r"^[\W_]+|[\W_]+$", re.UNICODE)


def words(text):
    out = []
    for token in text.split():
        token = EDGE.sub("", token).lower()
        if token:
            out.append(token)
    return out


# ---- the import's side ---------------------------------------------------------------

def run_text(runs):
    return "".join("\n" if r.get("br") and not r.get("text") else r.get("text", "") for r in runs)


def block_text(block, out):
    out.append(run_text(block.get("runs", [])))
    for item in block.get("items", []) + block.get("bibItems", []):
        out.append(run_text(item.get("runs", [])))
    for rows in (block.get("head", []), block.get("rows", [])):
        for row in rows:
            for cell in row:
                out.append(run_text(cell.get("runs", [])))
                for inner in cell.get("blocks", []):
                    block_text(inner, out)
    for inner in block.get("blocks", []):
        block_text(inner, out)


def our_counts(blocks, counts):
    for b in blocks:
        kind = b.get("kind")
        if kind == "p" and b.get("style", "").startswith("Heading"):
            counts["headings"] += 1
        if kind == "list":
            counts["items"] += len(b.get("items", []))
        if kind == "table":
            counts["tables"] += 1
        for rows in (b.get("head", []), b.get("rows", [])):
            for row in rows:
                for cell in row:
                    our_counts(cell.get("blocks", []), counts)
        our_counts(b.get("blocks", []), counts)


def ours(path):
    done = subprocess.run([BENCH, "--json", path], capture_output=True, text=True, timeout=TIMEOUT)
    line = done.stdout.strip()
    if line.startswith("ERROR\t"):
        return {"error": line.split("\t", 1)[1]}
    if done.returncode != 0:
        return {"error": f"crashed ({done.returncode}): {done.stderr.strip()[-200:]}"}
    doc = json.loads(line)
    texts = []
    for b in doc.get("blocks", []):
        block_text(b, texts)
    for note in doc.get("notes", []):
        texts.append(run_text(note.get("runs", [])))
    counts = collections.Counter(headings=0, items=0, tables=0)
    our_counts(doc.get("blocks", []), counts)
    counts["notes"] = len(doc.get("notes", []))
    return {"blocks": len(doc.get("blocks", [])), "words": words("\n".join(texts)), "counts": counts}


# ---- pandoc's side -------------------------------------------------------------------
#
# Words and counts come from `pandoc -t json` with tracked changes kept (the import keeps
# both sides of a change). Comments, pictures and equations are left out of pandoc's
# words: the import keeps comments apart from the text, and pictures and equations are
# not text.

SKIPPED_INLINES = {"Image", "Math", "RawInline"}
SEPARATORS = {"Space", "SoftBreak", "LineBreak"}
# Inlines that hold inlines: their text runs on with what stands beside it.
INLINE_CONTAINERS = {"Emph", "Underline", "Strong", "Strikeout", "Superscript", "Subscript", "SmallCaps"}


def pandoc_words(node, out):
    """Appends the text of the AST node to `out`, a list of pieces; None separates."""
    if isinstance(node, list):
        for value in node:
            pandoc_words(value, out)
        return
    if not isinstance(node, dict):
        return
    t, c = node.get("t"), node.get("c")
    if t == "Str":
        out.append(c)
    elif t in SEPARATORS:
        out.append(None)
    elif t in SKIPPED_INLINES:
        return
    elif t == "Code":
        out.append(c[1])
    elif t == "CodeBlock":
        out.extend([None, c[1], None])
    elif t == "Span":
        if "comment-start" in c[0][1]:
            return
        pandoc_words(c[1], out)
    elif t in ("Link", "Quoted", "Cite"):
        pandoc_words(c[1], out)
    elif t in INLINE_CONTAINERS:
        pandoc_words(c, out)
    elif t == "Header":
        out.append(None)
        pandoc_words(c[2], out)
        out.append(None)
    else:
        # Blocks and the other inlines: their pieces, with a break around each block.
        out.append(None)
        if isinstance(c, (list, dict)):
            pandoc_words(c, out)
        out.append(None)


def pandoc_counts(node, counts):
    if isinstance(node, dict):
        t = node.get("t")
        if t == "Header":
            counts["headings"] += 1
        elif t == "BulletList":
            counts["items"] += len(node["c"])
        elif t == "OrderedList":
            counts["items"] += len(node["c"][1])
        elif t == "Table":
            counts["tables"] += 1
        elif t == "Note":
            counts["notes"] += 1
        for value in node.values():
            pandoc_counts(value, counts)
    elif isinstance(node, list):
        for value in node:
            pandoc_counts(value, counts)


def theirs(path):
    ast = subprocess.run(["pandoc", "-f", "docx", "--track-changes=all", "-t", "json", path], capture_output=True,
                         text=True, timeout=TIMEOUT)
    if ast.returncode != 0:
        return {"error": ast.stderr.strip().splitlines()[-1] if ast.stderr.strip() else "failed"}
    tree = json.loads(ast.stdout)
    counts = collections.Counter(headings=0, items=0, tables=0, notes=0)
    pandoc_counts(tree.get("blocks", []), counts)
    pieces = []
    pandoc_words(tree.get("blocks", []), pieces)
    text = "".join(" " if p is None else p for p in pieces)
    return {"words": words(text), "counts": counts}


# ---- comparing ------------------------------------------------------------------------

def agreement(a, b):
    if not a and not b:
        return 1.0
    common = sum((collections.Counter(a) & collections.Counter(b)).values())
    return 2 * common / (len(a) + len(b))


def examine(path):
    try:
        mine = ours(path)
    except subprocess.TimeoutExpired:
        mine = {"error": "hang: no answer within %d s" % TIMEOUT}
    try:
        other = theirs(path)
    except subprocess.TimeoutExpired:
        other = {"error": "pandoc timed out"}
    return path, mine, other


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--worst", type=int, default=10)
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    if not os.access(BENCH, os.X_OK):
        sys.exit(f"{BENCH} is missing: build it with -DTAVLEN_BENCH=ON (target import_bench)")
    files = args.files
    if not files:
        root = os.path.join(SHARED, "corpus", "docx")
        files = sorted(os.path.join(d, n) for d, _, names in os.walk(root) for n in names)
    rows = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for path, mine, other in pool.map(examine, files):
            rows.append((path, mine, other))
            name = os.path.relpath(path, os.path.join(SHARED, "corpus", "docx"))
            if "error" in mine:
                outcome = "sentence: " + mine["error"][:90]
            else:
                outcome = f"{mine['blocks']} blocks"
            if "error" in mine or "error" in other:
                detail = "pandoc: " + other["error"][:60] if "error" in other else "-"
                print(f"{name[-70:]:70} {outcome:40} {detail}")
                continue
            agree = agreement(mine["words"], other["words"])
            c, p = mine["counts"], other["counts"]
            counts = " ".join(f"{k[0]}{c[k]}/{p[k]}" for k in ("headings", "items", "tables", "notes"))
            print(f"{name[-70:]:70} {outcome:40} words {agree:6.1%}  {counts}")

    both = [(p, m, o) for p, m, o in rows if "error" not in m and "error" not in o]
    crashes = [p for p, m, _ in rows if "error" in m and (m["error"].startswith("crashed") or m["error"].startswith("hang"))]
    refused = [p for p, m, _ in rows if "error" in m]
    print()
    print(f"files: {len(rows)}; imported: {len(rows) - len(refused)}; import sentences: {len(refused)}; "
          f"crashes or hangs: {len(crashes)}; read by both: {len(both)}")
    if not both:
        return
    scores = [agreement(m["words"], o["words"]) for _, m, o in both]
    total_common = sum(sum((collections.Counter(m["words"]) & collections.Counter(o["words"])).values()) for _, m, o in both)
    total_words = sum(len(m["words"]) + len(o["words"]) for _, m, o in both)
    same_counts = sum(1 for _, m, o in both
                      if all(m["counts"][k] == o["counts"][k] for k in ("headings", "items", "tables")))
    print(f"word agreement: mean {sum(scores) / len(scores):.2%}, over all words {2 * total_common / total_words:.2%}, "
          f"files at 98% or more {sum(s >= 0.98 for s in scores) / len(scores):.1%}")
    print(f"same heading, list-item and table counts: {same_counts / len(both):.1%} of the files")
    for key in ("headings", "items", "tables", "notes"):
        same = sum(1 for _, m, o in both if m["counts"][key] == o["counts"][key])
        print(f"  same {key}: {same / len(both):.1%}")
    print(f"\nthe {args.worst} files that agree least:")
    ranked = sorted(zip(scores, both), key=lambda x: x[0])[: args.worst]
    for score, (path, m, o) in ranked:
        mine, other = collections.Counter(m["words"]), collections.Counter(o["words"])
        only_ours = (mine - other).most_common(6)
        only_theirs = (other - mine).most_common(6)
        print(f"  {score:6.1%} {os.path.relpath(path, SHARED)}  ({len(m['words'])} words ours, {len(o['words'])} pandoc's)")
        print(f"         only ours: {only_ours}")
        print(f"         only pandoc's: {only_theirs}")


if __name__ == "__main__":
    main()
