#!/usr/bin/env python3
"""Which members of the imported Document change over one Word round trip.

    tests/corpus/roundtrip_model_diff.py [--build DIR] [--top N]

Reads the folders that tests/corpus/export_roundtrip.py left in DIR/export-roundtrip
(each holding original.docx and written.docx), imports both files with
DIR/bench/import_bench --json, and counts, per member path of the Document (such as
".notes[].runs[].text"), the files in which the two imports differ, with one example
each. A member that changes in many files points at something the writer does not
carry or writes differently from what it read. Lists are compared position by
position, so a change in a list's length also shows up in the members after it.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def load(importer, path):
    done = subprocess.run([importer, "--json", path], capture_output=True, text=True, timeout=300)
    return json.loads(done.stdout) if done.returncode == 0 else None


def differences(a, b, path, out):
    if type(a) is not type(b):
        out[path].append((str(a)[:80], str(b)[:80]))
    elif isinstance(a, dict):
        for key in sorted(set(a) | set(b)):
            if key != "importNotes":
                differences(a.get(key), b.get(key), path + "." + key, out)
    elif isinstance(a, list):
        if len(a) != len(b):
            out[path + "#len"].append((len(a), len(b)))
        for x, y in zip(a, b):
            differences(x, y, path + "[]", out)
    elif a != b:
        out[path].append((str(a)[:80], str(b)[:80]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--top", type=int, default=60)
    args = parser.parse_args()
    importer = os.path.join(args.build, "bench", "import_bench")
    work = os.path.join(args.build, "export-roundtrip")
    folders = sorted(os.path.join(work, d) for d in os.listdir(work) if d.isdigit())

    def one(folder):
        if not os.path.exists(os.path.join(folder, "written.docx")):
            return folder, None
        a = load(importer, os.path.join(folder, "original.docx"))
        b = load(importer, os.path.join(folder, "written.docx"))
        if a is None or b is None:
            return folder, None
        out = collections.defaultdict(list)
        differences(a, b, "", out)
        return folder, out

    counts, examples = collections.Counter(), {}
    with concurrent.futures.ThreadPoolExecutor(16) as pool:
        for folder, out in pool.map(one, folders):
            for key, pairs in (out or {}).items():
                counts[key] += 1
                examples.setdefault(key, (os.path.basename(folder), pairs[:2]))
    for key, n in counts.most_common(args.top):
        print(f"{n:4} {key:45} {examples[key]}")


if __name__ == "__main__":
    main()
