#!/usr/bin/env python3
"""The Word round trip over the shared corpus: import, then export, then other programs.

    tests/corpus/export_roundtrip.py [--jobs N] [--build DIR] [--out TSV] [FILE...]

For every Word file of ../shared/corpus/docx (or the files named) the program's own
import and export make a new Word file (`docx_export_bench --roundtrip`, built with
-DTAVLEN_BENCH=ON in build/release unless --build says otherwise). For each file the
import reads:

- LibreOffice (`soffice --headless --convert-to txt`) and pandoc (`pandoc -t plain`)
  turn both the original and the written file into text, and the words of the two
  texts are compared as multisets (Dice: twice the shared words over all words; words
  lowercased, punctuation at their edges dropped), once per program;
- LibreOffice must convert every written file, python-docx must open every written
  file, and every XML part of it must be well-formed.

A file's agreement is the lower of the two programs' (the one program's when the other
cannot read the original). The per-file table goes to --out (default
tests/corpus/results/export_roundtrip.tsv); the summary and the files below 98% are
printed. Needs LibreOffice, pandoc and python3-docx (`apt-get install -y
libreoffice-writer-nogui pandoc python3-docx`); not run by ./test.sh.
"""
import argparse
import collections
import concurrent.futures
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import xml.etree.ElementTree as ET
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SHARED = os.environ.get("TAVLEN_SHARED", os.path.join(ROOT, "..", "shared"))
CORPUS = os.path.join(SHARED, "corpus", "docx")
# Debian's python3-docx lives with the system's interpreter.
SYSTEM_PYTHON = "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else "python3"
OFFICE_TIMEOUT = 180
PANDOC_TIMEOUT = 120
THRESHOLD = 0.98

sys.path.insert(0, HERE)
from import_report import words  # noqa: E402  one way of cutting text into words for both reports


def agreement(a, b):
    if not a and not b:
        return 1.0
    common = sum((collections.Counter(a) & collections.Counter(b)).values())
    return 2 * common / (len(a) + len(b))


# ---- the other programs ----------------------------------------------------------------

_slot = threading.local()
_slots = iter(range(1_000_000))
_slot_lock = threading.Lock()


def office_profile(work):
    # Each worker thread has a LibreOffice profile of its own: two instances on one
    # profile wait for each other or fail.
    if not hasattr(_slot, "profile"):
        with _slot_lock:
            n = next(_slots)
        _slot.profile = os.path.join(work, "lo-profiles", str(n))
    return "file://" + _slot.profile


def office_text(path, outdir, work):
    """The file's text by LibreOffice, or (None, reason)."""
    base = os.path.splitext(os.path.basename(path))[0]
    target = os.path.join(outdir, base + ".txt")
    if os.path.exists(target):
        os.remove(target)
    # soffice hands the work to soffice.bin: a hung conversion is ended with its whole group.
    with subprocess.Popen(
            ["soffice", "-env:UserInstallation=" + office_profile(work), "--headless", "--norestore",
             "--convert-to", "txt:Text (encoded):UTF8", "--outdir", outdir, path],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True) as proc:
        try:
            stdout, stderr = proc.communicate(timeout=OFFICE_TIMEOUT)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.communicate()
            return None, "LibreOffice gave no answer within %d s" % OFFICE_TIMEOUT
    done = subprocess.CompletedProcess(proc.args, proc.returncode, stdout, stderr)
    if not os.path.exists(target):
        said = (done.stderr.strip() or done.stdout.strip()).splitlines()
        return None, "LibreOffice did not convert (exit %d%s)" % (done.returncode, ": " + said[-1] if said else "")
    with open(target, encoding="utf-8", errors="replace") as f:
        return f.read(), None


def pandoc_text(path):
    try:
        done = subprocess.run(["pandoc", "-f", "docx", "-t", "plain", "--wrap=none", path],
                              capture_output=True, text=True, timeout=PANDOC_TIMEOUT)
    except subprocess.TimeoutExpired:
        return None, "pandoc gave no answer within %d s" % PANDOC_TIMEOUT
    if done.returncode != 0:
        said = done.stderr.strip().splitlines()
        return None, "pandoc failed: " + (said[-1] if said else "exit %d" % done.returncode)
    return done.stdout, None


def xml_faults(path):
    faults = []
    with zipfile.ZipFile(path) as z:
        for name in z.namelist():
            if name.endswith(".xml") or name.endswith(".rels"):
                try:
                    ET.fromstring(z.read(name))
                except ET.ParseError as e:
                    faults.append(f"{name}: {e}")
    return faults


PYTHON_DOCX = r"""
import sys, docx
for path in sys.stdin.read().split("\n"):
    if not path:
        continue
    try:
        d = docx.Document(path)
        n = sum(1 for _ in d.paragraphs) + sum(1 for _ in d.tables)
        print("OK\t" + path)
    except Exception as e:
        print("ERROR\t" + path + "\t" + (type(e).__name__ + ": " + str(e)).replace("\n", " ")[:200])
"""


def python_docx_verdicts(paths):
    done = subprocess.run([SYSTEM_PYTHON, "-c", PYTHON_DOCX], input="\n".join(paths), capture_output=True,
                          text=True)
    verdicts = {}
    for line in done.stdout.splitlines():
        parts = line.split("\t")
        verdicts[parts[1]] = "ok" if parts[0] == "OK" else parts[2]
    return verdicts


# ---- one file ------------------------------------------------------------------------------

def examine(index, path, driver, work):
    row = {"file": os.path.relpath(path, CORPUS) if path.startswith(CORPUS) else path}
    folder = os.path.join(work, "%03d" % index)
    os.makedirs(folder, exist_ok=True)
    original = os.path.join(folder, "original.docx")
    written = os.path.join(folder, "written.docx")
    shutil.copyfile(path, original)
    if os.path.exists(written):
        os.remove(written)
    try:
        done = subprocess.run([driver, "--roundtrip", original, written], capture_output=True, text=True, timeout=300)
    except subprocess.TimeoutExpired:
        row["status"] = "hang"
        return row
    if done.returncode == 3:
        row["status"] = "refused"
        row["reason"] = done.stdout.strip().split("\t", 1)[-1]
        return row
    if done.returncode != 0:
        row["status"] = "export failed" if done.returncode == 1 else "crashed (%d)" % done.returncode
        row["reason"] = (done.stderr.strip().splitlines() or [""])[-1][:200]
        return row
    row["status"] = "written"
    row["written"] = written
    row["xml"] = xml_faults(written)
    for tool, read in (("lo", lambda p: office_text(p, folder, work)), ("pd", pandoc_text)):
        before, why_before = read(original)
        after, why_after = read(written)
        row[tool + "_original_error"] = why_before
        row[tool + "_written_error"] = why_after
        if before is not None and after is not None:
            a, b = words(before), words(after)
            row[tool] = (agreement(a, b), len(a), len(b), a, b)
    return row


def file_agreement(row):
    scores = [row[t][0] for t in ("lo", "pd") if t in row]
    return min(scores) if scores else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--out", default=os.path.join(HERE, "results", "export_roundtrip.tsv"))
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    driver = os.path.abspath(os.path.join(args.build, "bench", "docx_export_bench"))
    if not os.access(driver, os.X_OK):
        sys.exit(f"{driver} is missing: build it with -DTAVLEN_BENCH=ON (target docx_export_bench)")
    for tool in ("soffice", "pandoc"):
        if not shutil.which(tool):
            sys.exit(f"missing {tool}")
    if subprocess.run([SYSTEM_PYTHON, "-c", "import docx"], capture_output=True).returncode != 0:
        sys.exit("missing python3-docx")
    files = args.files
    if not files:
        if not os.path.isdir(CORPUS):
            print(f"SKIP: no corpus at {CORPUS}")
            return 0
        files = sorted(os.path.join(d, n) for d, _, names in os.walk(CORPUS) for n in names if n.endswith(".docx"))
    work = os.path.abspath(os.path.join(args.build, "export-roundtrip"))
    os.makedirs(work, exist_ok=True)

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        rows = list(pool.map(lambda ip: examine(ip[0], ip[1], driver, work), enumerate(files)))
    written = [r for r in rows if r["status"] == "written"]
    verdicts = python_docx_verdicts([r["written"] for r in written])
    for r in written:
        r["python_docx"] = verdicts.get(r["written"], "no answer")

    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w") as out:
        out.write("file\tstatus\tagreement\tlibreoffice\tlo_words_original\tlo_words_written\tpandoc\t"
                  "pd_words_original\tpd_words_written\tlibreoffice_written\tpython_docx\txml\tnote\n")
        for r in rows:
            if r["status"] != "written":
                out.write(f"{r['file']}\t{r['status']}\t\t\t\t\t\t\t\t\t\t\t{r.get('reason', '')}\n")
                continue
            cells = [r["file"], r["status"]]
            agree = file_agreement(r)
            cells.append("" if agree is None else f"{agree:.4f}")
            for t in ("lo", "pd"):
                if t in r:
                    cells += [f"{r[t][0]:.4f}", str(r[t][1]), str(r[t][2])]
                else:
                    cells += ["", "", ""]
            cells.append("ok" if not r["lo_written_error"] else r["lo_written_error"])
            cells.append(r["python_docx"])
            cells.append("ok" if not r["xml"] else "; ".join(r["xml"])[:200])
            notes = [e for e in (r["lo_original_error"], r["pd_original_error"], r["pd_written_error"]) if e]
            cells.append("; ".join(notes)[:200])
            out.write("\t".join(c.replace("\t", " ").replace("\n", " ") for c in cells) + "\n")

    refused = [r for r in rows if r["status"] == "refused"]
    broken = [r for r in rows if r["status"] not in ("refused", "written")]
    scored = [(file_agreement(r), r) for r in written if file_agreement(r) is not None]
    print(f"files: {len(rows)}; imported: {len(rows) - len(refused)}; import sentences: {len(refused)}; "
          f"export failures, crashes or hangs: {len(broken)}")
    for r in broken:
        print(f"  {r['status']}: {r['file']}: {r.get('reason', '')}")
    lo_fail = [r for r in written if r["lo_written_error"]]
    py_fail = [r for r in written if r["python_docx"] != "ok"]
    xml_fail = [r for r in written if r["xml"]]
    print(f"written: {len(written)}; LibreOffice could not convert {len(lo_fail)}; python-docx could not read "
          f"{len(py_fail)}; with a malformed XML part {len(xml_fail)}")
    for r in lo_fail:
        print(f"  LibreOffice: {r['file']}: {r['lo_written_error']}")
    for r in py_fail:
        print(f"  python-docx: {r['file']}: {r['python_docx']}")
    for r in xml_fail:
        print(f"  XML: {r['file']}: {r['xml'][0]}")
    if scored:
        scores = [s for s, _ in scored]
        common = total = 0
        for _, r in scored:
            for t in ("lo", "pd"):
                if t in r:
                    a, b = r[t][3], r[t][4]
                    common += sum((collections.Counter(a) & collections.Counter(b)).values())
                    total += len(a) + len(b)
        print(f"word agreement over {len(scored)} files: mean {sum(scores) / len(scores):.2%}, "
              f"over all words {2 * common / total:.2%}, files at 98% or more "
              f"{sum(s >= THRESHOLD for s in scores)}/{len(scores)} ({sum(s >= THRESHOLD for s in scores) / len(scores):.1%})")
        for t, name in (("lo", "LibreOffice"), ("pd", "pandoc")):
            mine = [r[t][0] for _, r in scored if t in r]
            if mine:
                print(f"  {name}: mean {sum(mine) / len(mine):.2%} over {len(mine)} files")
        low = sorted((x for x in scored if x[0] < THRESHOLD), key=lambda x: x[0])
        print(f"\nfiles below 98% ({len(low)}):")
        for score, r in low:
            print(f"  {score:6.1%} {r['file']}")
            for t in ("lo", "pd"):
                if t in r and r[t][0] < THRESHOLD:
                    before, after = collections.Counter(r[t][3]), collections.Counter(r[t][4])
                    print(f"         {t} {r[t][0]:.1%} ({r[t][1]} -> {r[t][2]} words) lost: "
                          f"{(before - after).most_common(6)} gained: {(after - before).most_common(4)}")
    print(f"\ntable: {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
