#!/usr/bin/env python3
"""Word files with long equations, for bench/equations_convert.sh and the tests.

    equation_docs.py OUT_DIR [RUNS ...]

writes OUT_DIR/eq-RUNS.docx holding one display equation of RUNS runs for each RUNS
(default 1000 10000 30000), and OUT_DIR/eq-1000x30.docx holding 1,000 equations of 30
runs each. The runs cycle through letters, numbers, operators, an upright function name
and now and then a superscript or a fraction, as typed equations have them.
"""
import os
import sys
import zipfile

W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
M = 'http://schemas.openxmlformats.org/officeDocument/2006/math'

CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                 '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                 '<Default Extension="xml" ContentType="application/xml"/>'
                 '<Override PartName="/word/document.xml" ContentType="application/'
                 'vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'officeDocument" Target="word/document.xml"/></Relationships>')

PIECES = ['x', '+', '2', 'y', '=', 'a', '\u2212', 'b', '\u00D7', 'c']


def run(text, upright=False):
    pr = '<m:rPr><m:sty m:val="p"/></m:rPr>' if upright else ''
    return f'<m:r>{pr}<m:t>{text}</m:t></m:r>'


def equation(runs, seed=0):
    out = []
    for i in range(runs):
        k = (i + seed) % 97
        if k == 13:
            out.append(run('sin', upright=True))
        elif k == 41:
            out.append('<m:sSup><m:e>' + run('z') + '</m:e><m:sup>' + run('2') + '</m:sup></m:sSup>')
        elif k == 71:
            out.append('<m:f><m:num>' + run('1') + '</m:num><m:den>' + run('n') + '</m:den></m:f>')
        else:
            out.append(run(PIECES[(i + seed) % len(PIECES)]))
    return '<m:oMathPara><m:oMath>' + ''.join(out) + '</m:oMath></m:oMathPara>'


def document(body):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            f'<w:document xmlns:w="{W}" xmlns:m="{M}"><w:body>{body}'
            '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:body></w:document>')


def write(path, body):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', CONTENT_TYPES)
        z.writestr('_rels/.rels', RELS)
        z.writestr('word/document.xml', document(body))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else '.'
    sizes = [int(a) for a in sys.argv[2:]] or [1000, 10000, 30000]
    os.makedirs(out, exist_ok=True)
    for n in sizes:
        write(os.path.join(out, f'eq-{n}.docx'), '<w:p><w:r><w:t>Before.</w:t></w:r></w:p><w:p>' + equation(n) +
              '</w:p><w:p><w:r><w:t>After.</w:t></w:r></w:p>')
    many = ''.join('<w:p>' + equation(30, seed=i) + '</w:p>' for i in range(1000))
    write(os.path.join(out, 'eq-1000x30.docx'), many)


if __name__ == '__main__':
    main()
