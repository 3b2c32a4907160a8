#!/usr/bin/env python3
"""List labels of the Word files with lists, as LibreOffice shows them before and after the program.

    tests/corpus/list_labels.py [--jobs N] [--build DIR] [--worst N] [FILE...]

For every Word file of ../shared/corpus/docx that has a word/numbering.xml (or the files
named), the program's own import and export write the file again (`docx_export_bench
--roundtrip`, built with -DTAVLEN_BENCH=ON in build/release unless --build says
otherwise), and LibreOffice (`soffice --headless --convert-to txt`, which prints each
list label in front of its paragraph) turns the original and the written file into
text. Each list item of the import (`import_bench --json`) with text is looked up in
both texts, in document order, and the label is what stands before the item's text on
its line. An item counts as equal when both labels are the same; an item that
LibreOffice shows in one text and not in the other counts as unequal. Prints the share
of equal labels over all items and the files with the most unequal ones, each with a
few of its pairs. Needs LibreOffice; not run by ./test.sh.
"""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import export_roundtrip as rt  # noqa: E402  (LibreOffice's text, one profile per thread)

ROOT = os.path.dirname(os.path.dirname(HERE))
TIMEOUT = 300


def has_lists(path):
    try:
        with zipfile.ZipFile(path) as z:
            return any(n.endswith("numbering.xml") for n in z.namelist())
    except (zipfile.BadZipFile, OSError):
        return False


def run_text(runs):
    return "".join(r.get("text", "") for r in runs)


def item_texts(blocks, out):
    for b in blocks:
        if b.get("kind") == "list":
            for item in b.get("items", []):
                text = " ".join(run_text(item.get("runs", [])).split())
                if text:
                    out.append(text)
        for rows in (b.get("head", []), b.get("rows", [])):
            for row in rows:
                for cell in row:
                    item_texts(cell.get("blocks", []), out)
        item_texts(b.get("blocks", []), out)


def labels(lines, texts):
    """For each text, the label before it on the next line (in order) that ends with it."""
    out = []
    at = 0
    for text in texts:
        found = None
        for k in range(at, len(lines)):
            line = " ".join(lines[k].split())
            if line.endswith(text):
                found = line[: len(line) - len(text)].strip()
                at = k + 1
                break
        out.append(found)
    return out


def one(path, build, work):
    name = os.path.relpath(path, rt.CORPUS)
    done = subprocess.run([os.path.join(build, "bench", "import_bench"), "--json", path], capture_output=True,
                          text=True, timeout=TIMEOUT)
    line = done.stdout.strip()
    if done.returncode != 0 or not line.startswith("{"):
        return name, None, "not imported"
    texts = []
    item_texts(json.loads(line).get("blocks", []), texts)
    if not texts:
        return name, [], None
    outdir = tempfile.mkdtemp(dir=work)
    written = os.path.join(outdir, "written.docx")
    done = subprocess.run([os.path.join(build, "bench", "docx_export_bench"), "--roundtrip", path, written],
                          capture_output=True, text=True, timeout=TIMEOUT)
    if done.returncode != 0:
        return name, None, "not written"
    original, why = rt.office_text(path, os.path.join(outdir, "a"), work)
    if original is None:
        return name, None, why
    again, why = rt.office_text(written, os.path.join(outdir, "b"), work)
    if again is None:
        return name, None, why
    pairs = list(zip(texts, labels(original.splitlines(), texts), labels(again.splitlines(), texts)))
    return name, pairs, None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--worst", type=int, default=15)
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    files = args.files or sorted(
        os.path.join(d, f) for d, _, fs in os.walk(rt.CORPUS) for f in fs if f.lower().endswith(".docx"))
    files = [f for f in files if has_lists(f)]
    results = []
    with tempfile.TemporaryDirectory() as work:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            for result in pool.map(lambda f: one(f, args.build, work), files):
                results.append(result)
    equal = total = 0
    skipped = []
    worst = []
    for name, pairs, why in results:
        if pairs is None:
            skipped.append((name, why))
            continue
        # Items LibreOffice shows in neither text are not list items to it.
        counted = [p for p in pairs if p[1] is not None or p[2] is not None]
        same = sum(1 for _, a, b in counted if a == b)
        equal += same
        total += len(counted)
        if same < len(counted):
            worst.append((len(counted) - same, name, [p for p in counted if p[1] != p[2]][:4]))
    print("files with numbering: %d; compared: %d; skipped: %d" % (len(results), len(results) - len(skipped),
                                                                    len(skipped)))
    share = 100.0 * equal / total if total else 100.0
    print("list items with text: %d; labels equal: %d (%.2f%%)" % (total, equal, share))
    for name, why in skipped:
        print("  skipped %s: %s" % (name, why))
    worst.sort(reverse=True)
    if worst:
        print("files with the most unequal labels:")
    for unequal, name, examples in worst[: args.worst]:
        print("  %4d  %s" % (unequal, name))
        for text, a, b in examples:
            print("        %-12r -> %-12r  %s" % (a, b, text[:50]))


if __name__ == "__main__":
    main()
