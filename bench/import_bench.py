#!/usr/bin/env python3
"""The Word import beside pandoc, in one run, on the same files.

    bench/import_bench.py [--largest N] [--pandoc-runs N] [--keep DIR]

Times `import_docx`'s work (the whole import and the Document's JSON, through
build/release/bench/import_bench, a Google Benchmark binary built with
-DTAVLEN_BENCH=ON) and `pandoc -f docx -t json` on the N largest Word files of the shared
corpus (by the size of word/document.xml) and on two generated documents (500 pages; 300 pages with 2,000 equations, 500
cross-references and a contents list), and
prints the MB/s of word/document.xml of both and how many times faster the import is.
pandoc must be installed (`apt-get install -y pandoc`); it is not a dependency of the
program.
"""
import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BENCH = os.path.join(ROOT, "build", "release", "bench", "import_bench")
SHARED = os.environ.get("TAVLEN_SHARED", os.path.join(ROOT, "..", "shared"))

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
WORDS = ("the of and to in a is that for it as was with be by on not he this are or his from at which but have an "
         "they you were her she there been one all we their has would when if so no will more can about said what "
         "out up some them other into only time could these two may first then do any like my now over such our "
         "man me even most made after also did many before must through back years where much your way well down "
         "should because each just those people how too little state good very make world still own see men work "
         "long get here between both life being under never day same another know while last might us great old "
         "year off come since against go came right used take three").split()


def document_part_size(path):
    try:
        with zipfile.ZipFile(path) as z:
            return z.getinfo("word/document.xml").file_size
    except (zipfile.BadZipFile, KeyError, OSError):
        return 0


def sentence(rng, words):
    text = " ".join(rng.choice(WORDS) for _ in range(words))
    return text[0].upper() + text[1:] + "."


def run(text, style=""):
    rpr = f"<w:rPr>{style}</w:rPr>" if style else ""
    return f'<w:r w:rsidRPr="00A1B2C3">{rpr}<w:t xml:space="preserve">{text} </w:t></w:r>'


def paragraph(rng, note_id=None):
    runs = []
    for _ in range(rng.randint(3, 7)):
        look = rng.choice(["", "", "", "<w:b/>", "<w:i/>", '<w:color w:val="1F3864"/>'])
        runs.append(run(sentence(rng, rng.randint(6, 16)), look))
    if note_id is not None:
        runs.append(f'<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteReference w:id="{note_id}"/></w:r>')
    return ('<w:p w:rsidR="00A1B2C3" w:rsidRDefault="00D4E5F6"><w:pPr><w:spacing w:after="120"/><w:jc w:val="both"/>'
            "</w:pPr>" + "".join(runs) + "</w:p>")


def generated_document(path, pages=500):
    """A document of about `pages` pages: headings, paragraphs, lists, tables, notes."""
    rng = random.Random(500)
    body, notes = [], []
    note = 1
    for page in range(pages):
        if page % 4 == 0:
            body.append(f'<w:p><w:pPr><w:pStyle w:val="Heading{1 + page % 3}"/></w:pPr>{run("Part " + str(page) + " " + sentence(rng, 4))}</w:p>')
        for k in range(5):
            with_note = (page * 5 + k) % 9 == 0
            body.append(paragraph(rng, note if with_note else None))
            if with_note:
                notes.append(f'<w:footnote w:id="{note}"><w:p><w:pPr><w:pStyle w:val="FootnoteText"/></w:pPr>'
                             f"{run(sentence(rng, 12))}</w:p></w:footnote>")
                note += 1
        if page % 3 == 1:
            for item in range(4):
                body.append(f'<w:p><w:pPr><w:pStyle w:val="ListParagraph"/><w:numPr><w:ilvl w:val="{item % 2}"/>'
                            f'<w:numId w:val="1"/></w:numPr></w:pPr>{run(sentence(rng, 10))}</w:p>')
        if page % 10 == 5:
            rows = []
            for r in range(8):
                cells = "".join(f'<w:tc><w:tcPr><w:tcW w:w="2300" w:type="dxa"/></w:tcPr><w:p>{run(sentence(rng, 3))}</w:p></w:tc>'
                                for _ in range(4))
                head = "<w:trPr><w:tblHeader/></w:trPr>" if r == 0 else ""
                rows.append(f"<w:tr>{head}{cells}</w:tr>")
            body.append('<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="0" w:type="auto"/></w:tblPr>'
                        '<w:tblGrid>' + '<w:gridCol w:w="2300"/>' * 4 + "</w:tblGrid>" + "".join(rows) + "</w:tbl>")
    document = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}"><w:body>'
                + "".join(body) + '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:body></w:document>')
    styles = (f'<w:styles xmlns:w="{W}"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/>'
              '<w:sz w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults>'
              '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
              + "".join(f'<w:style w:type="paragraph" w:styleId="Heading{n}"><w:name w:val="heading {n}"/>'
                        f'<w:basedOn w:val="Normal"/><w:rPr><w:b/><w:sz w:val="{36 - 4 * n}"/></w:rPr></w:style>' for n in (1, 2, 3))
              + '<w:style w:type="paragraph" w:styleId="ListParagraph"><w:name w:val="List Paragraph"/><w:basedOn w:val="Normal"/></w:style>'
              "</w:styles>")
    numbering = (f'<w:numbering xmlns:w="{W}"><w:abstractNum w:abstractNumId="0">'
                 '<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/></w:lvl>'
                 '<w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="lowerLetter"/><w:lvlText w:val="%2)"/></w:lvl>'
                 '</w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>')
    footnotes = f'<w:footnotes xmlns:w="{W}">' + "".join(notes) + "</w:footnotes>"
    types = ('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
             "</Types>")
    rels = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
            "</Relationships>")
    doc_rels = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
                '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/>'
                '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes" Target="footnotes.xml"/>'
                "</Relationships>")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", types)
        z.writestr("_rels/.rels", rels)
        z.writestr("word/document.xml", document)
        z.writestr("word/_rels/document.xml.rels", doc_rels)
        z.writestr("word/styles.xml", styles)
        z.writestr("word/numbering.xml", numbering)
        z.writestr("word/footnotes.xml", footnotes)


M = "http://schemas.openxmlformats.org/officeDocument/2006/math"
MR = lambda t: f"<m:r><m:t>{t}</m:t></m:r>"  # noqa: E731
EQUATIONS = [
    MR("E=m") + f"<m:sSup><m:e>{MR('c')}</m:e><m:sup>{MR('2')}</m:sup></m:sSup>",
    f"<m:f><m:num>{MR('a+b')}</m:num><m:den>{MR('2')}</m:den></m:f>",
    "<m:rad><m:radPr><m:degHide m:val=\"1\"/></m:radPr><m:deg/>" + f"<m:e>{MR('x')}</m:e></m:rad>",
    "<m:nary><m:naryPr><m:chr m:val=\"\u2211\"/></m:naryPr>" + f"<m:sub>{MR('i=1')}</m:sub><m:sup>{MR('n')}</m:sup><m:e>{MR('i')}</m:e></m:nary>",
    f"<m:sSub><m:e>{MR('x')}</m:e><m:sub>{MR('k')}</m:sub></m:sSub>" + MR("\u2264\u03b1"),
]


def fields_document(path, pages=300, equations=2000, references=500):
    """About `pages` pages with `equations` equations, `references` REF fields to its
    headings and a contents list Word filled."""
    rng = random.Random(300)
    headings = pages // 3
    toc = []
    for h in range(headings):
        begin = ('<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> TOC \\o "1-3" \\h \\z \\u </w:instrText></w:r>'
                 '<w:r><w:fldChar w:fldCharType="separate"/></w:r>') if h == 0 else ""
        end = '<w:r><w:fldChar w:fldCharType="end"/></w:r>' if h == headings - 1 else ""
        toc.append(f'<w:p><w:pPr><w:pStyle w:val="TOC1"/></w:pPr>{begin}<w:hyperlink w:anchor="_Toc{h}" w:history="1">'
                   f'{run("Section " + str(h))}<w:r><w:tab/></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r>'
                   f'<w:r><w:instrText xml:space="preserve"> PAGEREF _Toc{h} \\h </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>'
                   f'{run(str(3 * h + 2))}<w:r><w:fldChar w:fldCharType="end"/></w:r></w:hyperlink>{end}</w:p>')
    body = toc
    per_page_eq = equations / pages
    per_page_ref = references / pages
    eq_done = ref_done = 0
    for page in range(pages):
        if page % 3 == 0:
            h = page // 3
            body.append(f'<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:bookmarkStart w:id="{h}" w:name="_Toc{h}"/>'
                        f'{run("Section " + str(h))}<w:bookmarkEnd w:id="{h}"/></w:p>')
        for k in range(4):
            body.append(paragraph(rng))
        while eq_done < (page + 1) * per_page_eq:
            omml = f"<m:oMath>{EQUATIONS[eq_done % len(EQUATIONS)]}</m:oMath>"
            body.append(f"<w:p>{run('where')}{omml}{run('holds.')}</w:p>" if eq_done % 2 else f"<w:p><m:oMathPara>{omml}</m:oMathPara></w:p>")
            eq_done += 1
        while ref_done < (page + 1) * per_page_ref:
            target = rng.randrange(headings)
            body.append(f'<w:p>{run("As shown in")}<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> REF _Toc{target} \\h </w:instrText></w:r>'
                        f'<w:r><w:fldChar w:fldCharType="separate"/></w:r>{run("Section " + str(target))}<w:r><w:fldChar w:fldCharType="end"/></w:r>{run(".")}</w:p>')
            ref_done += 1
    document = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}" xmlns:m="{M}"><w:body>'
                + "".join(body) + '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:body></w:document>')
    styles = (f'<w:styles xmlns:w="{W}"><w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
              '<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/></w:style>'
              '<w:style w:type="paragraph" w:styleId="TOC1"><w:name w:val="toc 1"/></w:style></w:styles>')
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
        z.writestr("_rels/.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
        z.writestr("word/document.xml", document)
        z.writestr("word/_rels/document.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>')
        z.writestr("word/styles.xml", styles)


def largest_corpus_files(n):
    root = os.path.join(SHARED, "corpus", "docx")
    files = []
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            size = document_part_size(path)
            if size:
                files.append((size, path))
    files.sort(reverse=True)
    return [p for _, p in files[:n]]


def time_ours(files):
    env = dict(os.environ, TAVLEN_IMPORT_BENCH_FILES=":".join(files))
    out = subprocess.run([BENCH, "--benchmark_format=json"], env=env, check=True, capture_output=True, text=True).stdout
    results = {}
    for b in json.loads(out)["benchmarks"]:
        path = b["name"].split("/", 1)[1].rsplit("/min_time", 1)[0]
        results[path] = b["real_time"]  # milliseconds
    return results


def time_pandoc(path, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        done = subprocess.run(["pandoc", "-f", "docx", "-t", "json", path, "-o", os.devnull], capture_output=True)
        times.append((time.perf_counter() - start) * 1000)
        if done.returncode != 0:
            return None
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--largest", type=int, default=6)
    parser.add_argument("--pandoc-runs", type=int, default=5)
    parser.add_argument("--keep", help="folder to keep the generated document in")
    args = parser.parse_args()
    if not os.access(BENCH, os.X_OK):
        sys.exit(f"{BENCH} is missing: cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTAVLEN_BENCH=ON "
                 "-DTAVLEN_APP=OFF && cmake --build build/release --target import_bench")
    if not shutil.which("pandoc"):
        sys.exit("pandoc is not installed (apt-get install -y pandoc)")
    scratch = args.keep or tempfile.mkdtemp(prefix="tavlen-import-bench-")
    os.makedirs(scratch, exist_ok=True)
    generated = os.path.join(scratch, "generated-500-pages.docx")
    generated_document(generated)
    with_fields = os.path.join(scratch, "generated-300-pages-fields.docx")
    fields_document(with_fields)
    files = largest_corpus_files(args.largest) + [generated, with_fields]
    ours = time_ours(files)
    print(f"{'file':60} {'doc.xml MB':>10} {'ours ms':>9} {'ours MB/s':>10} {'pandoc ms':>10} {'pandoc MB/s':>11} {'faster':>7}")
    for path in files:
        mb = document_part_size(path) / 1e6
        mine = ours.get(path)
        theirs = time_pandoc(path, args.pandoc_runs)
        name = ("generated, 500 pages" if path == generated else
                "generated, 300 pages, 2000 equations, 500 REFs, contents" if path == with_fields else os.path.relpath(path, SHARED))
        mine_text = f"{mine:9.1f} {mb / (mine / 1000):10.1f}" if mine else f"{'-':>9} {'-':>10}"
        theirs_text = f"{theirs:10.1f} {mb / (theirs / 1000):11.1f}" if theirs else f"{'failed':>10} {'-':>11}"
        ratio = f"{theirs / mine:6.1f}x" if mine and theirs else "-"
        print(f"{name[-60:]:60} {mb:10.2f} {mine_text} {theirs_text} {ratio:>7}")
    if not args.keep:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
