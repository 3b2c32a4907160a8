#!/usr/bin/env python3
"""Comments and tracked changes of the shared corpus: ours against LibreOffice and pandoc.

    tests/corpus/review_report.py [--jobs N] [--build DIR] [--out TSV] [FILE...]

For every Word file of ../shared/corpus/docx with a word/comments.xml or with w:ins or
w:del in word/document.xml (or the files named):

- ours: `import_bench --json` (the import's Document): comments (threads and their
  replies) with their authors and resolved flags, and the insertions and deletions that
  runs name, with their authors and the deleted text;
- LibreOffice (`soffice --headless --convert-to fodt`): office:annotation elements and
  their dc:creator, text:changed-region with a text:insertion or text:deletion;
- pandoc (`-t json --track-changes=all`): spans of class comment-start, insertion and
  deletion, counted by their distinct ids.

Then the file goes through the import and the export (`docx_export_bench --roundtrip`)
and the written file is counted by both programs again. A file agrees with a program
when the comment count and the insertion and deletion counts are equal. Both builds
come from a Release build with -DTAVLEN_BENCH=ON (build/release unless --build says).
Needs LibreOffice and pandoc; not run by ./test.sh. The per-file table goes to --out
(default tests/corpus/results/review_report.tsv).
"""
import argparse
import concurrent.futures
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import xml.etree.ElementTree as ET
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SHARED = os.environ.get("TAVLEN_SHARED", os.path.join(ROOT, "..", "shared"))
CORPUS = os.path.join(SHARED, "corpus", "docx")
TIMEOUT = 180

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "dc": "http://purl.org/dc/elements/1.1/",
}


def reviewed_files():
    out = []
    for base, _, names in os.walk(CORPUS):
        for name in sorted(names):
            if not name.lower().endswith(".docx"):
                continue
            path = os.path.join(base, name)
            try:
                with zipfile.ZipFile(path) as z:
                    names_in = set(z.namelist())
                    body = z.read("word/document.xml") if "word/document.xml" in names_in else b""
            except Exception:
                continue
            if "word/comments.xml" in names_in or re.search(rb"<w:(ins|del|moveFrom|moveTo)[ >]", body):
                out.append(path)
    return sorted(out)


# ---- ours ------------------------------------------------------------------------------


def walk_runs(blocks):
    for b in blocks or []:
        for r in b.get("runs") or []:
            yield r
        for item in b.get("items") or []:
            for r in item.get("runs") or []:
                yield r
        for key in ("head", "rows"):
            for row in b.get(key) or []:
                for cell in row or []:
                    for r in cell.get("runs") or []:
                        yield r
                    yield from walk_runs(cell.get("blocks"))
        yield from walk_runs(b.get("blocks"))


def ours(path, build):
    done = subprocess.run([os.path.join(build, "bench", "import_bench"), "--json", path],
                          capture_output=True, text=True, timeout=TIMEOUT)
    if done.returncode != 0 or not done.stdout.startswith("{"):
        return None, "import: " + done.stdout.strip()[:200]
    doc = json.loads(done.stdout)
    comments = []
    for t in doc.get("comments") or []:
        comments.append((t.get("author", ""), bool(t.get("resolved"))))
        for r in t.get("replies") or []:
            comments.append((r.get("author", ""), False))
    kinds = {c["id"]: c for c in doc.get("changes") or []}
    runs = list(walk_runs(doc.get("blocks")))
    for note in doc.get("notes") or []:
        runs.extend(note.get("runs") or [])
    used = {r.get("change") for r in runs if r.get("change")}
    ins = sorted(i for i in used if kinds.get(i, {}).get("kind") == "ins")
    dels = sorted(i for i in used if kinds.get(i, {}).get("kind") == "del")
    deleted = "".join(r.get("text", "") for r in runs if kinds.get(r.get("change"), {}).get("kind") == "del")
    return {
        "comments": len(comments),
        "resolved": sum(1 for c in comments if c[1]),
        "authors": sorted({a for a, _ in comments}),
        "ins": len(ins),
        "del": len(dels),
        "change_authors": sorted({kinds[i].get("author", "") for i in ins + dels}),
        "deleted": squash(deleted),
    }, None


def squash(text):
    return re.sub(r"\s+", " ", text).strip()


# ---- the other programs ----------------------------------------------------------------

_slot = threading.local()
_count = iter(range(1_000_000))
_lock = threading.Lock()


def office(path, work):
    if not hasattr(_slot, "profile"):
        with _lock:
            _slot.profile = os.path.join(work, "lo", str(next(_count)))
    outdir = tempfile.mkdtemp(dir=work)
    with subprocess.Popen(["soffice", "-env:UserInstallation=file://" + _slot.profile, "--headless", "--norestore",
                           "--convert-to", "fodt", "--outdir", outdir, path],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True) as proc:
        try:
            proc.communicate(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.communicate()
            return None, "LibreOffice gave no answer"
    target = os.path.join(outdir, os.path.splitext(os.path.basename(path))[0] + ".fodt")
    if not os.path.exists(target):
        return None, "LibreOffice did not convert"
    try:
        root = ET.parse(target).getroot()
    except ET.ParseError as e:
        return None, "LibreOffice wrote bad XML: %s" % e
    notes = root.iter("{%s}annotation" % NS["office"])
    authors = []
    count = 0
    for a in notes:
        count += 1
        who = a.find("dc:creator", NS)
        authors.append(who.text or "" if who is not None else "")
    ins = dels = 0
    deleted = []
    for region in root.iter("{%s}changed-region" % NS["text"]):
        if region.find("text:insertion", NS) is not None:
            ins += 1
        d = region.find("text:deletion", NS)
        if d is not None:
            dels += 1
            deleted.append("".join(t for p in d.iter("{%s}p" % NS["text"]) for t in p.itertext()))
    return {"comments": count, "authors": sorted(set(authors)), "ins": ins, "del": dels,
            "deleted": squash("".join(deleted))}, None


def pandoc(path):
    try:
        done = subprocess.run(["pandoc", "-f", "docx", "-t", "json", "--track-changes=all", path],
                              capture_output=True, text=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None, "pandoc gave no answer"
    if done.returncode != 0:
        return None, "pandoc failed"
    ids = {"comment-start": set(), "insertion": set(), "deletion": set()}
    authors = set()

    def visit(node):
        if isinstance(node, dict):
            if node.get("t") == "Span":
                (ident, classes, attrs), _ = node["c"]
                for c in classes:
                    if c in ids:
                        a = dict(attrs)
                        ids[c].add(a.get("id", ident) + "|" + a.get("author", "") + "|" + a.get("date", ""))
                        if c == "comment-start":
                            authors.add(a.get("author", ""))
            for v in node.values():
                visit(v)
        elif isinstance(node, list):
            for v in node:
                visit(v)

    visit(json.loads(done.stdout))
    return {"comments": len(ids["comment-start"]), "authors": sorted(authors), "ins": len(ids["insertion"]),
            "del": len(ids["deletion"])}, None


def agree(a, b):
    return a is not None and b is not None and all(a[k] == b[k] for k in ("comments", "ins", "del"))


def one(path, build, work):
    row = {"file": os.path.relpath(path, CORPUS)}
    mine, why = ours(path, build)
    row["ours"] = mine
    row["why"] = why
    if mine is None:
        return row
    row["office"], _ = office(path, work)
    row["pandoc"], _ = pandoc(path)
    written = os.path.join(work, "rt-%d.docx" % abs(hash(path)))
    done = subprocess.run([os.path.join(build, "bench", "docx_export_bench"), "--roundtrip", path, written],
                          capture_output=True, text=True, timeout=TIMEOUT)
    if done.returncode == 0 and os.path.exists(written):
        row["ours_written"], _ = ours(written, build)
        row["office_written"], _ = office(written, work)
        row["pandoc_written"], _ = pandoc(written)
    else:
        row["why"] = "round trip failed: " + (done.stdout + done.stderr).strip()[:200]
    return row


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--out", default=os.path.join(HERE, "results", "review_report.tsv"))
    ap.add_argument("files", nargs="*")
    args = ap.parse_args()
    files = args.files or reviewed_files()
    with tempfile.TemporaryDirectory(prefix="tavlen-review-") as work:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            rows = list(pool.map(lambda p: one(p, args.build, work), files))
    lines = ["file\tours c/i/d\toffice c/i/d\tpandoc c/i/d\twritten: office c/i/d\twritten: pandoc c/i/d\tagrees\tnote"]
    cid = lambda r: "%d/%d/%d" % (r["comments"], r["ins"], r["del"]) if r else "-"
    both = agreed = 0
    written_both = written_agreed = 0
    below = []
    for row in rows:
        o, lo, pd = row.get("ours"), row.get("office"), row.get("pandoc")
        note = row.get("why") or ""
        ok = None
        if o and lo and pd:
            both += 1
            ok = agree(o, lo) or agree(o, pd)
            agreed += ok
            if not ok:
                note = note or "office %s, pandoc %s" % (cid(lo), cid(pd))
        wlo, wpd = row.get("office_written"), row.get("pandoc_written")
        if o and lo and pd and wlo and wpd:
            written_both += 1
            wok = (agree(wlo, lo) or agree(wpd, pd))
            written_agreed += wok
            if not wok:
                note += "; written file: office %s, pandoc %s" % (cid(wlo), cid(wpd))
        if o and lo and o.get("deleted") and lo.get("deleted") and o["deleted"] != lo["deleted"]:
            note += "; deleted text differs from LibreOffice's"
        if ok is False:
            below.append((row["file"], note))
        lines.append("\t".join([row["file"], cid(o), cid(lo), cid(pd), cid(wlo), cid(wpd),
                                "" if ok is None else ("yes" if ok else "no"), note]))
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print("files with comments or changes: %d" % len(rows))
    if both:
        print("read by both programs: %d; ours equal to one of them: %d (%.1f%%)" % (both, agreed, 100.0 * agreed / both))
    if written_both:
        print("written files equal to the originals (by either program): %d of %d (%.1f%%)" % (
            written_agreed, written_both, 100.0 * written_agreed / written_both))
    for name, why in below:
        print("  differs: %s: %s" % (name, why))
    print("table: " + args.out)


if __name__ == "__main__":
    main()
