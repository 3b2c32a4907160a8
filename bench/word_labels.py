#!/usr/bin/env python3
"""List and heading numbers against LibreOffice's, over Word files.

    BIN=build/release/src/tavlen bench/word_labels.py OUTDIR FILE_OR_FOLDER...

For every file with numbered paragraphs (w:numPr on the paragraph or its style, a level
that is neither a bullet nor "none"): LibreOffice's text export gives its labels, and the
program's PDF (its conversion job, as layout-run.sh runs it) gives ours, read back with
pdftotext. A paragraph counts where both show its text; it agrees where the two labels are
the same once spaces are squeezed. Prints one line per file (agreeing/counted, then the
first few disagreements) and the total. Without BIN, it reuses OUTDIR's earlier PDFs.
"""
import concurrent.futures
import os
import re
import subprocess
import sys
import zipfile
import xml.etree.ElementTree as ET

W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
HERE = os.path.dirname(os.path.abspath(__file__))


def attr(e, name):
    return e.get(W + name) if e is not None else None


def numbering_formats(z):
    """(numId, ilvl) -> numFmt, through abstract definitions and level overrides."""
    try:
        root = ET.fromstring(z.read('word/numbering.xml'))
    except (KeyError, ET.ParseError):
        return {}
    abstract = {}
    for a in root.findall(W + 'abstractNum'):
        levels = {}
        for lvl in a.findall(W + 'lvl'):
            f = lvl.find(W + 'numFmt')
            levels[attr(lvl, 'ilvl')] = attr(f, 'val') or 'decimal'
        abstract[attr(a, 'abstractNumId')] = levels
    out = {}
    for n in root.findall(W + 'num'):
        levels = dict(abstract.get(attr(n.find(W + 'abstractNumId'), 'val'), {}))
        for o in n.findall(W + 'lvlOverride'):
            lvl = o.find(W + 'lvl')
            f = lvl.find(W + 'numFmt') if lvl is not None else None
            if f is not None:
                levels[attr(o, 'ilvl')] = attr(f, 'val')
        for ilvl, fmt in levels.items():
            out[(attr(n, 'numId'), ilvl)] = fmt
    return out


def style_numbering(z):
    """styleId -> (numId, ilvl) through basedOn."""
    try:
        root = ET.fromstring(z.read('word/styles.xml'))
    except (KeyError, ET.ParseError):
        return {}
    own, based = {}, {}
    for s in root.findall(W + 'style'):
        sid = attr(s, 'styleId')
        b = s.find(W + 'basedOn')
        if b is not None:
            based[sid] = attr(b, 'val')
        num = s.find(W + 'pPr/' + W + 'numPr')
        if num is not None:
            own[sid] = (attr(num.find(W + 'numId'), 'val'), attr(num.find(W + 'ilvl'), 'val'))
    out = {}
    for sid in set(own) | set(based):
        seen, at, num_id, ilvl = set(), sid, None, None
        while at and at not in seen:
            seen.add(at)
            if at in own:
                n, i = own[at]
                num_id = num_id or n
                ilvl = ilvl or i
            at = based.get(at)
        if num_id:
            out[sid] = (num_id, ilvl or '0')
    return out


def paragraphs(path):
    """The body's paragraphs in order: (text, numbered)."""
    try:
        z = zipfile.ZipFile(path)
        root = ET.fromstring(z.read('word/document.xml'))
    except Exception:
        return []
    fmts, styles = numbering_formats(z), style_numbering(z)
    out = []
    body = root.find(W + 'body')
    if body is None:
        return []
    for p in body.iter(W + 'p'):
        text = ''.join(t.text or '' for t in p.iter(W + 't'))
        ppr = p.find(W + 'pPr')
        num_id = ilvl = None
        if ppr is not None:
            st = ppr.find(W + 'pStyle')
            if st is not None and attr(st, 'val') in styles:
                num_id, ilvl = styles[attr(st, 'val')]
            num = ppr.find(W + 'numPr')
            if num is not None:
                if num.find(W + 'numId') is not None:
                    num_id = attr(num.find(W + 'numId'), 'val')
                if num.find(W + 'ilvl') is not None:
                    ilvl = attr(num.find(W + 'ilvl'), 'val')
        fmt = fmts.get((num_id, ilvl or '0')) if num_id and num_id != '0' else None
        out.append((text, fmt is not None and fmt not in ('bullet', 'none')))
    return out


def squeeze(s):
    return re.sub(r'\s+', ' ', s.replace('\u00a0', ' ')).strip()


def labels(lines, paras):
    """Per numbered paragraph: the label in front of its text on its line, None when not found."""
    out = []
    cursor = 0
    for text, numbered in paras:
        key = squeeze(text)[:24]
        if len(key) < 3:
            if numbered:
                out.append(None)
            continue
        found = None
        for i in range(cursor, min(len(lines), cursor + 80)):
            at = lines[i].find(key)
            if at >= 0:
                found = (i, lines[i][:at])
                break
        if found:
            cursor = found[0] + 1
        if numbered:
            out.append(squeeze(found[1]) if found else None)
    return out


def pdf_lines(pdf):
    """The PDF's lines as drawn: its words grouped by page and top, left to right."""
    import html
    out = subprocess.run(['pdftotext', '-bbox', pdf, '-'], capture_output=True, text=True).stdout
    lines = []
    for page in out.split('<page ')[1:]:
        found = re.findall(r'<word xMin="(-?[0-9.]+)" yMin="(-?[0-9.]+)" xMax="-?[0-9.]+" yMax="(-?[0-9.]+)">([^<]*)</word>', page)
        # Letters far taller than the page's text (a watermark's, drawn across it) are no line's.
        heights = sorted(float(y1) - float(y) for _, y, y1, _ in found)
        tall = 3 * heights[len(heights) // 2] if heights else 0
        words = [(float(y), float(x), html.unescape(t)) for x, y, y1, t in found if float(y1) - float(y) <= tall]
        words.sort()
        rows = []
        for y, x, t in words:
            if rows and abs(rows[-1][0] - y) < 2.5:
                rows[-1][1].append((x, t))
            else:
                rows.append((y, [(x, t)]))
        lines += [' '.join(t for _, t in sorted(r)) for _, r in rows]
    return lines


def run(cmd, cwd, env=None, timeout=240):
    try:
        subprocess.run(cmd, cwd=cwd, env=env, timeout=timeout, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        pass


def one(path, outdir, binary):
    paras = paragraphs(path)
    if not any(n for _, n in paras):
        return None
    name = re.sub(r'[^A-Za-z0-9_.-]', '_', os.path.relpath(path, '/'))[-80:]
    d = os.path.join(outdir, name)
    os.makedirs(os.path.join(d, 'lo'), exist_ok=True)
    base = os.path.splitext(os.path.basename(path))[0]
    lo_txt = os.path.join(d, 'lo', base + '.txt')
    if not os.path.exists(lo_txt):
        run(['soffice', '-env:UserInstallation=file://' + d + '/lo/profile', '--headless', '--norestore',
             '--convert-to', 'txt:Text (encoded):UTF8', '--outdir', d + '/lo', path], d,
            dict(os.environ, HOME=d + '/lo'))
    ours = os.path.join(d, 'ours.pdf')
    if binary:
        job = os.path.join(d, 'job')
        with open(job, 'w') as f:
            f.write('{"version":1,"input":%s,"output":%s,"from":"docx","to":"pdf","overwrite":true,"hidden_window":true}'
                    % (json_str(path), json_str(ours)))
        browser = os.path.join(outdir, 'browser')
        run(['xvfb-run', '-a', '-s', '-screen 0 1920x1080x24', binary, '--convert', job, '--result', os.path.join(d, 'result')],
            d, dict(os.environ, HOME=d, TAVLEN_BROWSER=browser))
    try:
        peer = open(lo_txt, encoding='utf-8', errors='replace').read().replace('\ufeff', '').splitlines()
        mine = pdf_lines(ours)
    except OSError:
        return (path, 0, 0, ['no output'])
    theirs, ours_l = labels(peer, paras), labels(mine, paras)
    counted = agree = 0
    wrong = []
    for t, o in zip(theirs, ours_l):
        if t is None or o is None:
            continue
        counted += 1
        if t.replace(' ', '') == o.replace(' ', ''):
            agree += 1
        elif len(wrong) < 4:
            wrong.append('%r/%r' % (o, t))
    return (path, agree, counted, wrong)


def json_str(s):
    import json
    return json.dumps(s)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    outdir = os.path.abspath(sys.argv[1])
    os.makedirs(outdir, exist_ok=True)
    files = []
    for a in sys.argv[2:]:
        if os.path.isdir(a):
            for dp, _, fs in os.walk(a):
                files += [os.path.join(dp, f) for f in fs if f.endswith(('.docx', '.docm', '.dotx'))]
        else:
            files.append(a)
    binary = os.environ.get('BIN')
    if binary:
        binary = os.path.abspath(binary)
        with open(os.path.join(outdir, 'browser'), 'w') as f:
            f.write('#!/bin/sh\nexec /usr/lib/chromium/chromium --no-sandbox "$@"\n')
        os.chmod(os.path.join(outdir, 'browser'), 0o755)
    total = agree = 0
    with concurrent.futures.ThreadPoolExecutor(6) as pool:
        for r in pool.map(lambda f: one(os.path.abspath(f), outdir, binary), sorted(files)):
            if r is None:
                continue
            path, a, c, wrong = r
            total += c
            agree += a
            print('%s\t%d/%d\t%s' % (path, a, c, ' | '.join(wrong)), flush=True)
    print('numbered paragraphs agreeing: %d of %d (%.1f%%)' % (agree, total, 100.0 * agree / total if total else 0))


if __name__ == '__main__':
    main()
