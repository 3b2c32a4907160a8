#!/usr/bin/python3
"""Conversion jobs beside LibreOffice on the same Word files, interleaved, medians of RUNS.

    xvfb-run -a -s "-screen 0 1600x1000x24" python3 bench/convert_vs_libreoffice.py \
        [--runs 5] [--pages 1,20,100,300] [--corpus 5] [--files /abs/a.docx,...]
        [--binary build/release/src/tavlen] [--baseline OTHER_BUILD]

(bench/convert_vs_libreoffice.sh builds and runs it so.) LibreOffice must be installed: on
Debian `apt-get install libreoffice-writer-nogui` when `which soffice` finds nothing.

For each file: docx -> pdf by a conversion job beside `soffice --headless --convert-to pdf`,
and docx -> qtvn beside `soffice --convert-to odt`, the four runs of one round in turn, the
order flipped every round. Each run is a whole process tree:
  - wall: from the start of the process to the end of the last process of its tree;
  - CPU: user + system of every process of the tree (this script makes itself the reaper of
    the tree's orphans, so helpers the browser leaves are counted too);
  - memory: the tree's peak, polling /proc every 20 ms and summing VmRSS (pages shared by
    several processes counted in each) and Pss (shared pages split between them) of every
    process under this script.
LibreOffice keeps one profile for all its runs (made by a run that is not timed), as a
person's does; Tavlen one home folder. Tavlen's steps come from its own record
(TAVLEN_STEP_TIMES=1: one "tavlen-step NAME MS" line per step on standard error)."""
import argparse
import ctypes
import json
import os
import resource
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def descendants_of(pid):
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
            ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        except (OSError, ValueError):
            continue
        children.setdefault(ppid, []).append(int(name))
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        for c in children.get(p, []):
            out.append(c)
            todo.append(c)
    return out


def group_of(pid):
    """Which engine a process belongs to, by its name: the printing browser's, the program's own
    process (the host), or the rest (the editor's web processes)."""
    try:
        with open(f"/proc/{pid}/comm") as f:
            comm = f.read().strip().lower()
    except OSError:
        return "other"
    if comm.startswith("chrom"):
        return "chromium"
    return "host" if comm.startswith("tavlen") else "webkit"


def memory_of(pid):
    rss = pss = 0
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Rss:"):
                    rss = int(line.split()[1])
                elif line.startswith("Pss:"):
                    pss = int(line.split()[1])
    except OSError:
        pass
    return rss, pss


PAGE = os.sysconf("SC_PAGE_SIZE")


def rss_of(pid):
    """Resident size in kB from /proc/PID/statm: it walks no page table, unlike smaps_rollup."""
    try:
        with open(f"/proc/{pid}/statm") as f:
            return int(f.read().split()[1]) * PAGE // 1024
    except (OSError, ValueError, IndexError):
        return 0


class Tree:
    """Runs one command as a process tree and measures it."""

    def __init__(self, argv, env=None, cwd=None):
        self.argv, self.env, self.cwd = argv, env, cwd

    def run(self, timeout=900):
        me = os.getpid()
        peak = [0, 0]
        groups = {}
        done = threading.Event()

        def poll():
            while not done.is_set():
                began = time.monotonic()
                rss = pss = 0
                by = {}
                for p in descendants_of(me):
                    r, s = memory_of(p)
                    rss += r
                    pss += s
                    g = group_of(p)
                    by[g] = by.get(g, 0) + s
                    if g != "chromium":
                        by["rest"] = by.get("rest", 0) + s
                peak[0], peak[1] = max(peak[0], rss), max(peak[1], pss)
                for g, v in by.items():
                    groups[g] = max(groups.get(g, 0), v)
                # Reading smaps_rollup walks each process's page tables under its memory lock: a
                # tree of gigabytes took 1.5-5x as long while read every 20 ms. A sweep gets at
                # most a fifth of the time.
                done.wait(max(0.02, 4 * (time.monotonic() - began)))

        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        poller = threading.Thread(target=poll, daemon=True)
        poller.start()
        t0 = time.monotonic()
        proc = subprocess.Popen(self.argv, env=self.env, cwd=self.cwd, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            _, err = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            # The whole tree: a process it left (LibreOffice's soffice.bin outlives its launcher)
            # holds the pipe open, and reading it to its end would wait for that one to finish.
            for p in [proc.pid] + descendants_of(me):
                try:
                    os.kill(p, signal.SIGKILL)
                except OSError:
                    pass
            _, err = proc.communicate()
        # The tree has ended when no process of it is left: orphans came to this script.
        deadline = time.monotonic() + 10
        while True:
            try:
                pid, _ = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                break
            if pid == 0:
                if time.monotonic() > deadline:
                    for p in descendants_of(me):
                        try:
                            os.kill(p, signal.SIGKILL)
                        except OSError:
                            pass
                time.sleep(0.005)
        wall = time.monotonic() - t0
        done.set()
        poller.join()
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        return {"wall": wall, "cpu": cpu, "rss": peak[0] / 1024, "pss": peak[1] / 1024, "status": proc.returncode,
                "pss_webkit": groups.get("rest", 0) / 1024, "pss_host": groups.get("host", 0) / 1024,
                "pss_web": groups.get("webkit", 0) / 1024, "pss_chromium": groups.get("chromium", 0) / 1024,
                "t0": t0 * 1000, "stderr": err.decode("utf-8", "replace")}


def steps_of(run, to):
    """Tavlen's steps, in seconds, from its record."""
    marks = []
    for line in run["stderr"].splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[0] == "tavlen-step":
            marks.append((parts[1], float(parts[2])))
    first = {}
    last = {}
    for name, t in marks:
        first.setdefault(name, t)
        last[name] = t
    t0 = run["t0"]
    end = t0 + run["wall"] * 1000
    out = {}

    def span(key, a, b):
        if a is not None and b is not None:
            out[key] = (b - a) / 1000

    ready = first.get("convert_job_begin")
    span("start to page ready", t0, ready)
    built = first.get("page_built")
    opened = first.get("page_opened")
    if built is None:  # a package: no Word model to build
        built = first.get("page_mounted")
    span("open and import", ready, built)
    span("  of which the Word import (host)", first.get("import_docx_begin"), first.get("import_docx_end"))
    span("layout", built, opened)
    if to == "pdf":
        export = first.get("export_pdf_begin")
        span("staging", opened, export)
        # A browser started with the job runs beside the open and the layout: what the job
        # waits for is the print after the staged page reached the host.
        span("browser, from its start to its end", first.get("browser_start"), last.get("browser_done"))
        span("  the print, from the staged page to the PDF", export, last.get("browser_printed") or last.get("browser_done"))
        out["browser starts"] = sum(1 for n, _ in marks if n == "browser_start")
        span("join and stamp", last.get("browser_done"), first.get("export_pdf_end"))
        span("writing (count, result, exit)", first.get("export_pdf_end"), end)
    else:
        span("writing", opened, end)
    return out


def median(xs):
    return statistics.median(xs) if xs else float("nan")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--pages", default="1,20,100,300")
    ap.add_argument("--corpus", type=int, default=5, help="the N largest Word files of the shared corpus")
    ap.add_argument("--files", default="", help="more Word files, comma-separated absolute paths")
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "release", "src", "tavlen"))
    ap.add_argument("--baseline", default="", help="another build of Tavlen, run in the same rounds (before/after)")
    ap.add_argument("--only", default="", help="pdf or qtvn: run only that job")
    ap.add_argument("--keep", action="store_true")
    a = ap.parse_args()
    if not shutil.which("soffice"):
        sys.exit("LibreOffice is not installed: apt-get install libreoffice-writer-nogui")
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER: the tree's orphans come here

    work = tempfile.mkdtemp(prefix="tavlen-convert-bench-")
    files = []
    for n in [int(x) for x in a.pages.split(",") if x]:
        path = os.path.join(work, f"generated-{n}.docx")
        subprocess.run([sys.executable, os.path.join(HERE, "gen_word_doc.py"), path, str(n)], check=True)
        files.append(path)
    corpus = os.path.join(ROOT, "..", "shared", "corpus", "docx")
    if a.corpus and os.path.isdir(corpus):
        found = []
        for d, _, names in os.walk(corpus):
            found += [os.path.join(d, f) for f in names if f.endswith(".docx")]
        found.sort(key=lambda p: -os.path.getsize(p))
        files += found[:a.corpus]
    elif a.corpus:
        print(f"no corpus at {corpus}: generated files only")
    files += [f for f in a.files.split(",") if f]

    home = os.path.join(work, "home")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
               XDG_STATE_HOME=home + "/state", XDG_CACHE_HOME=home + "/cache", GDK_BACKEND="x11",
               MESA_SHADER_CACHE_DISABLE="true", TAVLEN_STEP_TIMES="1")
    if "TAVLEN_BROWSER" not in env:
        env["TAVLEN_BROWSER"] = os.path.join(ROOT, "tests", "e2e", "chromium-no-sandbox.sh")
    profile = "file://" + os.path.join(work, "office-profile")
    load = lambda: open("/proc/loadavg").read().split()[:3]

    def ours(src, to, out, binary=None):
        job = os.path.join(work, "job.json")
        with open(job, "w") as f:
            json.dump({"version": 1, "input": src, "output": out, "from": "docx", "to": to, "hidden_window": True,
                       "overwrite": True}, f)
        result = os.path.join(work, "result.json")
        r = Tree([binary or a.binary, "--convert", job, "--result", result], env=env).run()
        try:
            r["result"] = json.load(open(result))
        except (OSError, ValueError):
            r["result"] = {"ok": False, "error": "no result"}
        if not r["result"].get("ok"):
            print(f"  ! Tavlen {to} of {os.path.basename(src)}: {r['result']}", flush=True)
        return r

    def office(src, to, outdir):
        os.makedirs(outdir, exist_ok=True)
        r = Tree(["soffice", "--headless", f"-env:UserInstallation={profile}", "--convert-to", to, "--outdir", outdir,
                  src]).run()
        out = os.path.join(outdir, os.path.splitext(os.path.basename(src))[0] + "." + to)
        r["ok"] = os.path.exists(out)
        r["out"] = out
        return r

    def pages_of(pdf):
        try:
            return int(subprocess.run(["qpdf", "--show-npages", pdf], capture_output=True, text=True).stdout.strip())
        except ValueError:
            return None

    print(f"Tavlen {a.binary}{'; baseline ' + a.baseline if a.baseline else ''}; LibreOffice {subprocess.run(['soffice', '--version'], capture_output=True, text=True).stdout.strip()}")
    print(f"uptime: {subprocess.run(['uptime'], capture_output=True, text=True).stdout.strip()}")
    # Untimed: LibreOffice's profile is made, and both read their fonts once.
    office(files[0], "pdf", os.path.join(work, "warm"))
    ours(files[0], "pdf", os.path.join(work, "warm.pdf"))
    if a.baseline:
        ours(files[0], "pdf", os.path.join(work, "warm.pdf"), a.baseline)

    jobs = [("pdf", "pdf"), ("qtvn", "odt")]
    if a.only:
        jobs = [j for j in jobs if j[0] == a.only]
    table = []
    table_base = []
    for src in files:
        name = os.path.basename(src)
        print(f"\n== {name} ({os.path.getsize(src)} bytes); load {' '.join(load())}", flush=True)
        got = {j: {"ours": [], "office": [], "base": []} for j, _ in jobs}
        for i in range(a.runs):
            order = jobs if i % 2 == 0 else list(reversed(jobs))
            for ours_to, office_to in order:
                pair = [("ours", lambda: ours(src, ours_to, os.path.join(work, "out." + ours_to))),
                        ("office", lambda: office(src, office_to, os.path.join(work, "office-out")))]
                if a.baseline:
                    pair.insert(1, ("base", lambda: ours(src, ours_to, os.path.join(work, "out." + ours_to), a.baseline)))
                if i % 2:
                    pair.reverse()
                for who, fn in pair:
                    got[ours_to][who].append(fn())
        for ours_to, office_to in jobs:
            o, l = got[ours_to]["ours"], got[ours_to]["office"]
            m = lambda rs, k: median([r[k] for r in rs])
            pages = ""
            if ours_to == "pdf":
                pages = f"; pages: Tavlen {o[-1]['result'].get('pages')}, LibreOffice {pages_of(l[-1]['out']) if l[-1]['ok'] else '-'}"
            ok = all(r["result"].get("ok") for r in o)
            print(f"docx -> {ours_to} (LibreOffice -> {office_to}){pages}{'' if ok else '  [Tavlen FAILED]'}")
            print(f"  wall  Tavlen {m(o, 'wall'):6.2f} s  LibreOffice {m(l, 'wall'):6.2f} s  ratio {m(o, 'wall') / m(l, 'wall'):5.2f}")
            print(f"  CPU   Tavlen {m(o, 'cpu'):6.2f} s  LibreOffice {m(l, 'cpu'):6.2f} s  ratio {m(o, 'cpu') / max(m(l, 'cpu'), 1e-9):5.2f}")
            if a.baseline:
                b = got[ours_to]["base"]
                print(f"  before (baseline build): wall {m(b, 'wall'):6.2f} s (ratio {m(b, 'wall') / m(l, 'wall'):5.2f})  CPU {m(b, 'cpu'):6.2f} s  peak {m(b, 'pss'):6.0f} MB PSS;"
                      f" after/before wall {m(o, 'wall') / m(b, 'wall'):5.2f}")
                table_base.append((name, ours_to, m(b, "wall"), m(b, "pss")))
            print(f"  peak  Tavlen {m(o, 'pss'):6.0f} MB PSS ({m(o, 'rss'):.0f} MB RSS)  LibreOffice {m(l, 'pss'):6.0f} MB PSS ({m(l, 'rss'):.0f} MB RSS)  ratio (PSS) {m(o, 'pss') / max(m(l, 'pss'), 1e-9):5.2f}")
            if ours_to == "pdf":
                print(f"    each engine's own peak (PSS): WebKit side with the host {m(o, 'pss_webkit'):.0f} MB, the printing browser {m(o, 'pss_chromium'):.0f} MB")
            steps = [steps_of(r, ours_to) for r in o]
            for key in steps[0]:
                vals = [s[key] for s in steps if key in s]
                if key == "browser starts":
                    print(f"    {key}: {median(vals):.0f}")
                else:
                    print(f"    {key:34s} {median(vals):6.3f} s")
            table.append((name, ours_to, m(o, "wall"), m(l, "wall"), m(o, "cpu"), m(l, "cpu"), m(o, "pss"), m(l, "pss")))
    print(f"\nsummary (medians of {a.runs}; ratio = Tavlen / LibreOffice); uptime: "
          f"{subprocess.run(['uptime'], capture_output=True, text=True).stdout.strip()}")
    print(f"{'file':42s} {'job':5s} {'wall T':>7s} {'wall LO':>7s} {'ratio':>6s} {'CPU T':>6s} {'CPU LO':>6s} {'PSS T':>6s} {'PSS LO':>6s}")
    for name, to, wt, wl, ct, cl, pt, pl in table:
        print(f"{name[:42]:42s} {to:5s} {wt:7.2f} {wl:7.2f} {wt / wl:6.2f} {ct:6.2f} {cl:6.2f} {pt:6.0f} {pl:6.0f}")
    if a.baseline:
        print(f"\nbefore (baseline {a.baseline}) beside after, wall s and peak PSS MB")
        for (name, to, wb, pb), row in zip(table_base, table):
            print(f"{name[:42]:42s} {to:5s} before {wb:6.2f} after {row[2]:6.2f} (LO {row[3]:6.2f})  PSS before {pb:5.0f} after {row[6]:5.0f}")
    if a.keep:
        print("kept " + work)
    else:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
