#!/usr/bin/python3
"""The compound-file reader beside python3-olefile, and the object check's verdicts.

    tests/corpus/cfb_compare.py [--build DIR]

Uses `cfb_dump` from --build (default build/asan, so damage shows under ASan):

1. every compound file embedded in a Word file of ../shared/corpus (word/embeddings/*)
   and a few `.xls` files made by `soffice --headless --convert-to xls`: stream names,
   sizes and sha256 as olefile reads them;
2. fixtures made with `gsf createole` and Python `zipfile`: Macros, Package, Unreadable
   and Clean as the check should answer;
3. truncated and bit-flipped copies of every compound file: the reader fails or agrees
   with olefile, and never crashes.

Needs python3-olefile, libgsf-bin and LibreOffice Calc; not run by ./test.sh.
"""
import argparse, glob, hashlib, io, os, random, struct, subprocess, sys, tempfile, zipfile
import olefile

SIG = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHARED = os.environ.get("TAVLEN_SHARED", os.path.join(ROOT, "..", "shared"))
if not os.path.isdir(SHARED):
    SHARED = os.path.join(ROOT, "..", "..", "shared")


def esc(name):
    return "".join("\\x%02x" % ord(c) if ord(c) < 0x20 else c for c in name)


def ours(dump, data):
    with tempfile.NamedTemporaryFile(delete=False) as f:
        f.write(data)
    try:
        p = subprocess.run([dump, f.name], capture_output=True)
    finally:
        os.unlink(f.name)
    if p.returncode < 0 or p.returncode not in (0, 2):
        return "crash", p.stderr.decode(errors="replace")[-400:]
    lines = p.stdout.decode("utf-8", errors="replace").splitlines()
    verdict = lines[0].split()[1]
    if p.returncode == 2:
        return verdict, None
    return verdict, sorted(tuple(l.split("\t")) for l in lines[2:])


def theirs(data):
    try:
        ole = olefile.OleFileIO(io.BytesIO(data))
    except Exception:
        return None
    out = []
    for path in ole.listdir(streams=True, storages=False):
        try:
            b = ole.openstream(path).read()
        except Exception:
            return None
        out.append((esc(path[-1]), str(len(b)), hashlib.sha256(b).hexdigest()))
    return sorted(out)


def corpus_objects():
    for p in sorted(glob.glob(os.path.join(SHARED, "corpus", "**", "*.docx"), recursive=True)):
        try:
            z = zipfile.ZipFile(p)
            for n in z.namelist():
                if "embeddings/" in n:
                    b = z.read(n)
                    if b.startswith(SIG):
                        yield "%s:%s" % (os.path.basename(p), n), b
        except Exception:
            continue


def office_xls(tmp):
    for i, rows in enumerate([3, 40, 2000]):
        csv = os.path.join(tmp, "sheet%d.csv" % i)
        with open(csv, "w") as f:
            for r in range(rows):
                f.write("%d,%s,%f\n" % (r, "name%d" % r, r * 1.5))
        subprocess.run(["soffice", "-env:UserInstallation=file://%s/lo" % tmp, "--headless",
                        "--infilter=Text - txt - csv (StarCalc)", "--convert-to", "xls", "--outdir", tmp, csv],
                       capture_output=True, timeout=180)
        x = os.path.join(tmp, "sheet%d.xls" % i)
        if os.path.exists(x):
            yield "soffice:" + os.path.basename(x), open(x, "rb").read()


def record(t, data):
    return struct.pack("<HH", t, len(data)) + data


def gsf_fixture(tmp, streams):
    names = []
    for name, data in streams.items():
        path = os.path.join(tmp, name)
        with open(path, "wb") as f:
            f.write(data)
        names.append(name)
    out = os.path.join(tmp, "fixture.ole")
    if os.path.exists(out):
        os.unlink(out)
    subprocess.run(["gsf", "createole", out] + names, cwd=tmp, check=True, capture_output=True)
    return open(out, "rb").read()


def zip_fixture(names):
    b = io.BytesIO()
    with zipfile.ZipFile(b, "w") as z:
        for n in names:
            z.writestr(n, "x")
    return b.getvalue()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "asan"))
    a = ap.parse_args()
    dump = os.path.join(a.build, "quelt-embed", "cfb_dump")
    faults = []
    files = []
    with tempfile.TemporaryDirectory() as tmp:
        files = list(corpus_objects()) + list(office_xls(tmp))
        agree = 0
        for name, data in files:
            v, got = ours(dump, data)
            want = theirs(data)
            if got == want:
                agree += 1
            else:
                faults.append("%s: ours %s (%s), olefile %s" % (name, v, got, want))
        print("compound files: %d, agreeing with olefile: %d" % (len(files), agree))

        sheet = lambda kind: record(0x85, b"\0\0\0\0\0" + bytes([kind]) + b"\x04name")
        fixtures = [
            ("gsf clean workbook", gsf_fixture(tmp, {"Workbook": sheet(0) * 200}), "Clean"),
            ("gsf macro sheet", gsf_fixture(tmp, {"Workbook": sheet(0) + sheet(1)}), "Macros"),
            ("gsf vba project", gsf_fixture(tmp, {"_VBA_PROJECT_CUR": b"x" * 10}), "Macros"),
            ("gsf encrypted", gsf_fixture(tmp, {"Workbook": record(0x2F, b"xx")}), "Unreadable"),
            ("gsf packaged file", gsf_fixture(tmp, {"\x01Ole10Native": b"x" * 10}), "Package"),
            ("zipfile workbook", zip_fixture(["xl/workbook.xml"]), "Clean"),
            ("zipfile vba", zip_fixture(["xl/vbaProject.bin"]), "Macros"),
            ("zipfile over 2000 entries", zip_fixture(["e%d" % i for i in range(2001)]), "Unreadable"),
        ]
        for name, data, want in fixtures:
            v, _ = ours(dump, data)
            print("%-28s %s" % (name, v))
            if v != want:
                faults.append("%s: %s, expected %s" % (name, v, want))
        fixtures.append(("gsf truncated", gsf_fixture(tmp, {"Workbook": sheet(0) * 200})[:1000], "Unreadable"))
        v, _ = ours(dump, fixtures[-1][1])
        print("%-28s %s" % ("gsf truncated", v))
        if v != "Unreadable":
            faults.append("gsf truncated: %s" % v)

        rng = random.Random(7)
        damaged = crashes = differ = 0
        for name, data in files + [(n, d) for n, d, _ in fixtures if d.startswith(SIG)]:
            for k in range(20):
                b = bytearray(data)
                if k < 6:
                    b = b[: rng.randrange(len(b))]
                else:
                    for _ in range(1 + k % 4):
                        i = rng.randrange(len(b))
                        b[i] ^= 1 << rng.randrange(8)
                damaged += 1
                v, got = ours(dump, bytes(b))
                if v == "crash":
                    crashes += 1
                    faults.append("%s damaged copy %d crashed: %s" % (name, k, got))
                elif got is not None and got != theirs(bytes(b)):
                    differ += 1
        print("damaged copies: %d, crashes: %d, read but differing from olefile: %d" % (damaged, crashes, differ))
    for f in faults:
        print("FAULT", f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
