#!/usr/bin/python3
"""Word files that ask much of one reader (bench/reliability_docs.py), converted by the
program's conversion job beside `soffice --headless --convert-to odt` of the same file, in
one run; with --baseline another build in the same rounds (before/after). With --to pdf both
print a PDF instead, and each line gives its pages and the program's steps.

    dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" python3 bench/reliability_bench.py \
        [--runs 1] [--timeout 120] [--baseline OTHER_BUILD] [--again] KIND:N ...

Each run is a whole process tree, measured as bench/convert_vs_libreoffice.py does (wall to
the end of its last process, peak of the summed PSS and RSS polled every 20 ms). docx -> qtvn
is timed; with --again the program also writes a Word file from the package it wrote (qtvn ->
docx) and that file is opened again (docx -> qtvn), both timed. A run past --timeout is killed and
shown as such, as is one whose tree passes --max-mb of RSS. Each line gives the load. Under a
session bus of its own (dbus-run-session) the bus GLib starts for a job without one is not counted
as part of the job: it outlives the job by seconds."""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import ctypes

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from convert_vs_libreoffice import Tree, descendants_of, rss_of, steps_of  # noqa: E402
import signal
import threading
import time


class Guard:
    """Kills every process under this script while their summed RSS is past `mb` (so that a
    build that takes gigabytes does not take the machine's memory from others)."""

    def __init__(self, mb):
        self.mb, self.hit = mb, False
        if mb:
            threading.Thread(target=self.watch, daemon=True).start()

    def watch(self):
        me = os.getpid()
        while True:
            procs = descendants_of(me)
            if sum(rss_of(p) for p in procs) / 1024 > self.mb:
                self.hit = True
                for p in procs:
                    try:
                        os.kill(p, signal.SIGKILL)
                    except OSError:
                        pass
            time.sleep(0.05)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kinds", nargs="+")
    ap.add_argument("--runs", type=int, default=1)
    ap.add_argument("--timeout", type=float, default=120)
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "release", "src", "tavlen"))
    ap.add_argument("--baseline", default="")
    ap.add_argument("--again", action="store_true", help="also the Word file written from it, opened again")
    ap.add_argument("--no-office", action="store_true")
    ap.add_argument("--max-mb", type=float, default=0, help="kill a run whose tree's RSS passes this")
    ap.add_argument("--to", default="qtvn", choices=["qtvn", "pdf"])
    a = ap.parse_args()
    guard = Guard(a.max_mb)
    office_ok = not a.no_office and shutil.which("soffice")
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
    work = tempfile.mkdtemp(prefix="tavlen-reliability-")
    home = os.path.join(work, "home")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
               XDG_STATE_HOME=home + "/state", XDG_CACHE_HOME=home + "/cache", GDK_BACKEND="x11",
               MESA_SHADER_CACHE_DISABLE="true", TAVLEN_STEP_TIMES="1")
    if os.geteuid() == 0:
        env["TAVLEN_BROWSER"] = os.path.join(ROOT, "tests", "e2e", "chromium-no-sandbox.sh")
    profile = "file://" + os.path.join(work, "office-profile")
    load = lambda: " ".join(open("/proc/loadavg").read().split()[:3])

    def ours(binary, src, to, out, source="docx"):
        job = os.path.join(work, "job.json")
        with open(job, "w") as f:
            json.dump({"version": 1, "input": src, "output": out, "from": source, "to": to, "hidden_window": True,
                       "overwrite": True}, f)
        result = os.path.join(work, "result.json")
        if os.path.exists(result):
            os.remove(result)
        guard.hit = False
        r = Tree([binary, "--convert", job, "--result", result], env=env).run(timeout=a.timeout)
        r["guarded"] = guard.hit
        try:
            r["result"] = json.load(open(result))
        except (OSError, ValueError):
            r["result"] = {"ok": False, "error": "no result"}
        r["ok"] = bool(r["result"].get("ok"))
        return r

    def office(src):
        outdir = os.path.join(work, "office-out")
        os.makedirs(outdir, exist_ok=True)
        r = Tree(["soffice", "--headless", f"-env:UserInstallation={profile}", "--convert-to", a.to.replace("qtvn", "odt"),
                  "--outdir", outdir, src]).run(timeout=a.timeout)
        made = os.path.join(outdir, os.path.splitext(os.path.basename(src))[0] + "." + a.to.replace("qtvn", "odt"))
        r["ok"] = os.path.exists(made)
        r["pages"] = pages_of(made) if r["ok"] and a.to == "pdf" else None
        return r

    def pages_of(pdf):
        got = subprocess.run(["qpdf", "--show-npages", pdf], capture_output=True, text=True)
        return int(got.stdout) if got.returncode == 0 else None

    def show(r):
        if r is None:
            return "-"
        over = r["wall"] >= a.timeout
        state = f"KILLED past {a.max_mb:.0f} MB RSS" if r.get("guarded") else "KILLED" if over else ("ok" if r["ok"] else "failed")
        pages = f" {r['pages']} pages" if r.get("pages") else ""
        if a.to == "pdf" and r.get("pss_chromium"):
            pages += (f" (PSS peaks: printing browser {r['pss_chromium']:.0f} MB, the rest {r['pss_webkit']:.0f} MB:"
                      f" host {r['pss_host']:.0f} MB, editor's web processes {r['pss_web']:.0f} MB)")
        elif r.get("pss_host"):
            pages += f" (PSS peaks: host {r['pss_host']:.0f} MB, editor's web processes {r['pss_web']:.0f} MB)"
        return f"{'>' if over else ''}{r['wall']:7.2f} s {r['pss']:6.0f} MB PSS {r['rss']:6.0f} MB RSS {state}{pages}"

    files = subprocess.run([sys.executable, os.path.join(HERE, "reliability_docs.py"), work] + a.kinds,
                           check=True, capture_output=True, text=True).stdout.split()
    builds = [("after", a.binary)] + ([("before", a.baseline)] if a.baseline else [])
    print(f"Tavlen {a.binary}{'; baseline ' + a.baseline if a.baseline else ''}; "
          f"LibreOffice {subprocess.run(['soffice', '--version'], capture_output=True, text=True).stdout.strip() if office_ok else 'not run'}")
    print(f"uptime: {subprocess.run(['uptime'], capture_output=True, text=True).stdout.strip()}")
    if office_ok:
        office(files[0])  # untimed: its profile is made
    for src in files:
        name = os.path.basename(src)
        print(f"\n== {name} ({os.path.getsize(src)} bytes)", flush=True)
        rows = {}
        for i in range(a.runs):
            order = builds if i % 2 == 0 else list(reversed(builds))
            for who, binary in order:
                out = os.path.join(work, f"{who}.{a.to}")
                r = ours(binary, src, a.to, out)
                if r["ok"] and a.to == "pdf":
                    r["pages"] = pages_of(out)
                rows.setdefault((who, f"docx -> {a.to}"), []).append(r)
                print(f"  {who:6s} docx -> {a.to}        {show(r)}  load {load()}"
                      f"{'' if r['ok'] else '  ' + str(r['result'].get('error'))[:120]}", flush=True)
                if a.to == "pdf":
                    print("         " + ", ".join(f"{k.strip()} {v:.2f}" if isinstance(v, float) else f"{k.strip()} {v}"
                                                 for k, v in steps_of(r, "pdf").items()), flush=True)
                if r["ok"] and r["result"].get("notes"):
                    print(f"         notes: {r['result']['notes']}"[:400])
                if a.again and r["ok"] and a.to == "qtvn":
                    saved = os.path.join(work, f"{who}-saved.docx")
                    w = ours(binary, out, "docx", saved, "qtvn")
                    print(f"  {who:6s} qtvn -> docx        {show(w)}  load {load()}"
                          f"{'' if w['ok'] else '  ' + str(w['result'].get('error'))[:120]}", flush=True)
                    if w["ok"]:
                        print(f"         written: {os.path.getsize(saved)} bytes")
                        g = ours(binary, saved, "qtvn", os.path.join(work, f"{who}-again.qtvn"))
                        print(f"  {who:6s} written, opened     {show(g)}  load {load()}", flush=True)
            if office_ok:
                r = office(src)
                rows.setdefault(("office", a.to), []).append(r)
                print(f"  LibreOffice docx -> {a.to.replace('qtvn', 'odt')}   {show(r)}  load {load()}", flush=True)
        if a.runs > 1:
            for (who, job), rs in rows.items():
                print(f"  median {who:6s} {job:14s} wall {statistics.median(r['wall'] for r in rs):7.2f} s  "
                      f"PSS {statistics.median(r['pss'] for r in rs):6.0f} MB")
    print(f"\nuptime: {subprocess.run(['uptime'], capture_output=True, text=True).stdout.strip()}")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
