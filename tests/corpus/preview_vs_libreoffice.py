#!/usr/bin/env python3
"""Our metafile and TIFF previews against other programs, outside ./test.sh.

Every EMF and WMF of ../shared/corpus/metafiles is converted by LibreOffice
(soffice --headless --convert-to png, and --convert-to svg for its text) and our SVG
preview is drawn by rsvg-convert at the same size; the two are compared as ink masks
(intersection over union) and by their text strings. Every TIFF is compared with
ImageMagick's `convert 'x.tif[0]' -resize '800x>'` (our preview at display width 400):
size by the target-width rule and RMSE. Writes tests/corpus/results/preview_vs_libreoffice.md
and side-by-side images docs/screenshots/metafiles-vs-libreoffice-*.png.

Needs: apt-get install libreoffice-draw-nogui librsvg2-bin imagemagick
Usage: tests/corpus/preview_vs_libreoffice.py [--tool build/preview-asan/preview-corpus/preview_corpus]
"""
import argparse
import html
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SHARED = Path(os.environ.get("TAVLEN_SHARED", ROOT.parent / "shared"))
if not SHARED.is_dir():
    SHARED = ROOT.parent.parent / "shared"  # a worktree one level further down
CORPUS = SHARED / "corpus" / "metafiles"
MAGICK = "/usr/bin/convert"  # the real one, not a stand-in earlier on PATH


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def pgm_mask(png, w=None, h=None):
    """Ink mask of a picture flattened on white: a list of booleans, and the size."""
    cmd = [MAGICK, str(png), "-background", "white", "-alpha", "remove", "-alpha", "off", "-colorspace", "gray"]
    if w and h:
        cmd += ["-resize", f"{w}x{h}!"]
    cmd += ["-depth", "8", "pgm:-"]
    out = subprocess.run(cmd, capture_output=True).stdout
    m = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", out)
    if not m:
        return None, (0, 0)
    pw, ph = int(m.group(1)), int(m.group(2))
    data = out[m.end():m.end() + pw * ph]
    return [b < 224 for b in data], (pw, ph)


def iou(a, b):
    inter = sum(1 for x, y in zip(a, b) if x and y)
    union = sum(1 for x, y in zip(a, b) if x or y)
    return None if union == 0 else inter / union


def svg_strings(text):
    out = []
    for m in re.finditer(r"<(?:text|tspan)\b[^>]*>([^<]*)", text):
        s = " ".join(html.unescape(m.group(1)).split())
        if s:
            out.append(s)
    return out


def png_size(path):
    r = run(["identify", "-format", "%w %h", f"{path}[0]"])
    try:
        w, h = r.stdout.split()[:2]
        return int(w), int(h)
    except ValueError:
        return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", default=str(ROOT / "build/preview-asan/preview-corpus/preview_corpus"))
    ap.add_argument("--out", default=str(ROOT / "build/preview-compare"))
    ap.add_argument("--shots", type=int, default=6)
    args = ap.parse_args()
    for t in ("soffice", "rsvg-convert", "identify", "compare", MAGICK):
        if not shutil.which(t):
            sys.exit(f"missing {t}")
    if not Path(args.tool).exists():
        sys.exit(f"missing {args.tool}: run tests/corpus/preview_corpus.sh first")

    out = Path(args.out)
    shutil.rmtree(out, ignore_errors=True)
    stage, ours, lo_png, lo_svg, magick = (out / n for n in ("in", "ours", "lo-png", "lo-svg", "magick"))
    for d in (stage, ours, lo_png, lo_svg, magick):
        d.mkdir(parents=True)
    # Flat, unique names: the corpus repeats file names across folders.
    files = sorted(p for p in CORPUS.rglob("*") if p.is_file() and p.suffix.lower() in (".emf", ".wmf", ".tif", ".tiff"))
    staged = {}
    for i, p in enumerate(files):
        name = f"{i:03d}-{p.name}"
        shutil.copy(p, stage / name)
        staged[name] = p.relative_to(CORPUS)
    metas = sorted(n for n in staged if Path(n).suffix.lower() in (".emf", ".wmf"))
    tiffs = sorted(n for n in staged if Path(n).suffix.lower() in (".tif", ".tiff"))

    run([args.tool, "-o", str(ours)] + [str(stage / n) for n in staged])
    env = dict(os.environ, HOME=str(out / "lo-home"))
    run(["soffice", "--headless", "--convert-to", "png", "--outdir", str(lo_png)] + [str(stage / n) for n in metas], env=env, timeout=1800)
    run(["soffice", "--headless", "--convert-to", "svg", "--outdir", str(lo_svg)] + [str(stage / n) for n in metas], env=env, timeout=1800)

    rows, ious, shots = [], [], []
    for n in metas:
        data = (stage / n).read_bytes()
        emfplus = b"EMF+" in data
        ours_svg = ours / (n + ".svg")
        lo = lo_png / (Path(n).stem + ".png")
        row = {"file": str(staged[n]), "ours": ours_svg.exists(), "lo": lo.exists(), "iou": None, "text": "", "note": ""}
        if row["ours"] and row["lo"]:
            size = png_size(lo)
            if size:
                w, h = size
                mine = out / "ours-png" / (n + ".png")
                mine.parent.mkdir(exist_ok=True)
                run(["rsvg-convert", "-w", str(w), "-h", str(h), "-b", "white", "-o", str(mine), str(ours_svg)])
                a, _ = pgm_mask(lo)
                b, _ = pgm_mask(mine, w, h)
                if a is not None and b is not None and len(a) == len(b):
                    row["iou"] = iou(a, b)
                    if row["iou"] is not None:
                        ious.append(row["iou"])
                        shots.append((row["iou"], n, lo, mine))
            mine_text = svg_strings(ours_svg.read_text(errors="replace"))
            lo_svg_file = lo_svg / (Path(n).stem + ".svg")
            if mine_text:
                theirs = " ".join(svg_strings(lo_svg_file.read_text(errors="replace"))) if lo_svg_file.exists() else ""
                found = sum(1 for s in mine_text if s in theirs or s.replace(" ", "") in theirs.replace(" ", ""))
                row["text"] = f"{found}/{len(mine_text)}"
        if emfplus:
            row["note"] = "EMF+ records"
        rows.append(row)

    trows = []
    for n in tiffs:
        mine = ours / (n + ".png")
        ref = magick / (n + ".png")
        run([MAGICK, f"{stage / n}[0]", "-resize", "800x>", str(ref)])
        r = {"file": str(staged[n]), "ours": mine.exists(), "ref": ref.exists() and ref.stat().st_size > 0, "size": "", "rmse": None}
        if r["ours"] and r["ref"]:
            s1, s2 = png_size(mine), png_size(ref)
            r["size"] = f"{s1[0]}x{s1[1]} / {s2[0]}x{s2[1]}" if s1 and s2 else "?"
            if s1 and s2 and s1[0] == s2[0]:
                c = run(["compare", "-metric", "RMSE", str(mine), "-resize", f"{s1[0]}x{s1[1]}!", str(ref), "null:"])
                m = re.search(r"\(([\d.e-]+)\)", c.stderr)
                r["rmse"] = float(m.group(1)) if m else None
        trows.append(r)

    both = [r for r in rows if r["iou"] is not None]
    good = [r for r in both if r["iou"] >= 0.9]
    md = ["# Metafile and TIFF previews against LibreOffice and ImageMagick", "",
          f"Metafiles: {len(metas)}; both render {len(both)}; IoU >= 0.9 on {len(good)} "
          f"({(100 * len(good) / len(both)) if both else 0:.0f}%). Ours only: "
          f"{sum(1 for r in rows if r['ours'] and not r['lo'])}; LibreOffice only: "
          f"{sum(1 for r in rows if r['lo'] and not r['ours'])}; neither: {sum(1 for r in rows if not r['lo'] and not r['ours'])}.", "",
          "| file | ours | LibreOffice | ink IoU | our strings in theirs | note |", "| --- | --- | --- | --- | --- | --- |"]
    for r in rows:
        score = "" if r["iou"] is None else "%.3f" % r["iou"]
        md.append(f"| {r['file']} | {'svg' if r['ours'] else 'none'} | {'png' if r['lo'] else 'none'} | "
                  f"{score} | {r['text']} | {r['note']} |")
    tb = [r for r in trows if r["rmse"] is not None]
    md += ["", f"TIFF: {len(tiffs)}; both read {sum(1 for r in trows if r['ours'] and r['ref'])}; same width "
           f"{len(tb)}; RMSE under 0.05 on {sum(1 for r in tb if r['rmse'] < 0.05)}; ours only "
           f"{sum(1 for r in trows if r['ours'] and not r['ref'])}; ImageMagick only {sum(1 for r in trows if r['ref'] and not r['ours'])}.", "",
           "| file | ours | ImageMagick | sizes (ours / theirs) | RMSE |", "| --- | --- | --- | --- | --- |"]
    for r in trows:
        rmse = "" if r["rmse"] is None else "%.4f" % r["rmse"]
        md.append(f"| {r['file']} | {'png' if r['ours'] else 'none'} | {'png' if r['ref'] else 'none'} | {r['size']} | {rmse} |")
    result = ROOT / "tests/corpus/results/preview_vs_libreoffice.md"
    result.write_text("\n".join(md) + "\n")
    print("\n".join(md[:3]))
    print(md[-len(trows) - 3] if trows else "")

    # Side by side: LibreOffice left, ours right; a spread of agreements.
    shots.sort()
    picks = shots[-(args.shots // 2):] + shots[:args.shots - args.shots // 2] if len(shots) > args.shots else shots
    shotdir = ROOT / "docs/screenshots"
    for k, (score, n, lo, mine) in enumerate(picks, 1):
        target = shotdir / f"metafiles-vs-libreoffice-{k}.png"
        run([MAGICK, "(", str(lo), "-resize", "480x480>", "-bordercolor", "gray", "-border", "1", ")",
             "(", str(mine), "-resize", "480x480>", "-bordercolor", "gray", "-border", "1", ")",
             "-background", "white", "-gravity", "center", "-splice", "10x0", "+append", str(target)])
        print(f"{target.name}: {staged[n]} IoU {score:.3f}")


if __name__ == "__main__":
    main()
