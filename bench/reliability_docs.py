#!/usr/bin/env python3
"""Word files that ask much of one reader, made at run time, for bench/reliability_bench.py.

    reliability_docs.py OUT_DIR KIND[:N] ...

KIND is one of
  pictures:N     N picture parts of 60 MiB of zeros each (a 1.2 MB file for 20), each drawn once
  footnotes:N    N paragraphs, each with a footnote of its own
  comments:N     N paragraphs, each with a comment over a word of it
  chart:N        one line chart whose one series has N points (numbers as categories)
  equation:N     one display equation of N runs (bench/equation_docs.py's)
  equations:N    N display equations of about 1.95 MB of markup each, a paragraph of text between them
  headerbox:N    a header whose text box holds N paragraphs
  casetypes:1    content types that name the main part /Word/Document.xml
  casetwins:1    word/document.xml and Word/Document.xml, two names equal without case
  relsmain:1     a first officeDocument relationship that names _rels/.rels
  picturemain:1  a picture relationship that names the main part
  typestwice:1   two content types for the main part, the second application/xml
  paragraphs:N   N plain paragraphs, a footer with the page number
  pages:N        N pages of 30 paragraphs, each ended by a page break, the same footer
  rows:N         a table of N rows, each one cell of 80 paragraphs (taller than a page)
and writes OUT_DIR/KIND-N.docx, printing each path.
"""
import os
import sys
import zipfile

W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
WP = 'http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing'
A = 'http://schemas.openxmlformats.org/drawingml/2006/main'
PIC = 'http://schemas.openxmlformats.org/drawingml/2006/picture'
C = 'http://schemas.openxmlformats.org/drawingml/2006/chart'
MAIN = 'application/vnd.openxmlformats-officedocument.wordprocessingml'


def types(overrides, defaults=''):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>' + defaults +
            f'<Override PartName="/word/document.xml" ContentType="{MAIN}.document.main+xml"/>' + overrides + '</Types>')


def rels(items):
    inner = ''.join(f'<Relationship Id="{i}" Type="{R}/{t}" Target="{target}"/>' for i, t, target in items)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            f'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">{inner}</Relationships>')


def document(body):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            f'<w:document xmlns:w="{W}" xmlns:r="{R}" xmlns:wp="{WP}" xmlns:a="{A}" xmlns:pic="{PIC}" xmlns:c="{C}">'
            f'<w:body>{body}<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" '
            'w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>')


def write(path, parts):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in parts:
            z.writestr(name, data)


def text(i):
    return f'Paragraph {i} says a few words about the matter at hand.'


def pictures(path, n):
    size = 60 << 20
    body, items, media = [], [], []
    for i in range(1, n + 1):
        body.append(f'<w:p><w:r><w:drawing><wp:inline><wp:extent cx="914400" cy="914400"/><wp:docPr id="{i}" name="p{i}"/>'
                    f'<a:graphic><a:graphicData uri="{PIC}"><pic:pic><pic:nvPicPr><pic:cNvPr id="{i}" name="p{i}"/>'
                    f'<pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rIdP{i}"/></pic:blipFill><pic:spPr>'
                    '<a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="914400"/></a:xfrm><a:prstGeom prst="rect"/>'
                    '</pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>')
        items.append((f'rIdP{i}', 'image', f'media/image{i}.png'))
        media.append(f'word/media/image{i}.png')
    zeros = b'\0' * size
    parts = [('[Content_Types].xml', types('', '<Default Extension="png" ContentType="image/png"/>')),
             ('_rels/.rels', rels([('rId1', 'officeDocument', 'word/document.xml')])),
             ('word/document.xml', document(f'<w:p><w:r><w:t>{n} pictures.</w:t></w:r></w:p>' + ''.join(body))),
             ('word/_rels/document.xml.rels', rels(items))]
    write(path, parts + [(m, zeros) for m in media])


def footnotes(path, n):
    body = ''.join(f'<w:p><w:r><w:t>{text(i)}</w:t></w:r><w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr>'
                   f'<w:footnoteReference w:id="{i + 1}"/></w:r></w:p>' for i in range(n))
    notes = (f'<w:footnotes xmlns:w="{W}"><w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>'
             '<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:footnote>'
             + ''.join(f'<w:footnote w:id="{i + 1}"><w:p><w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:footnoteRef/></w:r>'
                       f'<w:r><w:t xml:space="preserve"> Note {i + 1} gives its source.</w:t></w:r></w:p></w:footnote>' for i in range(n))
             + '</w:footnotes>')
    write(path, [('[Content_Types].xml', types(f'<Override PartName="/word/footnotes.xml" ContentType="{MAIN}.footnotes+xml"/>')),
                 ('_rels/.rels', rels([('rId1', 'officeDocument', 'word/document.xml')])),
                 ('word/document.xml', document(body)),
                 ('word/_rels/document.xml.rels', rels([('rId1', 'footnotes', 'footnotes.xml')])),
                 ('word/footnotes.xml', notes)])


def comments(path, n):
    body = ''.join(f'<w:p><w:r><w:t xml:space="preserve">Paragraph {i} says </w:t></w:r><w:commentRangeStart w:id="{i}"/>'
                   f'<w:r><w:t>a few words</w:t></w:r><w:commentRangeEnd w:id="{i}"/>'
                   f'<w:r><w:commentReference w:id="{i}"/></w:r><w:r><w:t xml:space="preserve"> about the matter.</w:t></w:r></w:p>'
                   for i in range(n))
    notes = (f'<w:comments xmlns:w="{W}">'
             + ''.join(f'<w:comment w:id="{i}" w:author="Reviewer {i % 7}" w:date="2024-03-01T10:00:00Z" w:initials="R">'
                       f'<w:p><w:r><w:t>Comment {i}: is this so?</w:t></w:r></w:p></w:comment>' for i in range(n))
             + '</w:comments>')
    write(path, [('[Content_Types].xml', types(f'<Override PartName="/word/comments.xml" ContentType="{MAIN}.comments+xml"/>')),
                 ('_rels/.rels', rels([('rId1', 'officeDocument', 'word/document.xml')])),
                 ('word/document.xml', document(body)),
                 ('word/_rels/document.xml.rels', rels([('rId1', 'comments', 'comments.xml')])),
                 ('word/comments.xml', notes)])


def chart(path, n):
    cats = ''.join(f'<c:pt idx="{k}"><c:v>{k + 1}</c:v></c:pt>' for k in range(n))
    vals = ''.join(f'<c:pt idx="{k}"><c:v>{(k * 37) % 1000 / 10}</c:v></c:pt>' for k in range(n))
    part = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><c:chartSpace xmlns:c="{C}" xmlns:a="{A}" xmlns:r="{R}">'
            '<c:chart><c:title><c:tx><c:rich><a:p><a:r><a:t>Readings</a:t></a:r></a:p></c:rich></c:tx></c:title><c:plotArea>'
            '<c:lineChart><c:grouping val="standard"/><c:ser><c:idx val="0"/><c:order val="0"/><c:tx><c:strRef><c:f>Sheet1!$B$1</c:f>'
            '<c:strCache><c:ptCount val="1"/><c:pt idx="0"><c:v>Reading</c:v></c:pt></c:strCache></c:strRef></c:tx>'
            f'<c:cat><c:numRef><c:f>Sheet1!$A$2:$A${n + 1}</c:f><c:numCache><c:formatCode>General</c:formatCode><c:ptCount val="{n}"/>{cats}'
            f'</c:numCache></c:numRef></c:cat><c:val><c:numRef><c:f>Sheet1!$B$2:$B${n + 1}</c:f><c:numCache><c:formatCode>General</c:formatCode>'
            f'<c:ptCount val="{n}"/>{vals}</c:numCache></c:numRef></c:val></c:ser><c:axId val="1"/><c:axId val="2"/></c:lineChart>'
            '<c:catAx><c:axId val="1"/><c:crossAx val="2"/></c:catAx><c:valAx><c:axId val="2"/><c:crossAx val="1"/></c:valAx>'
            '</c:plotArea></c:chart></c:chartSpace>')
    body = ('<w:p><w:r><w:t>A chart of many points.</w:t></w:r></w:p><w:p><w:r><w:drawing><wp:inline><wp:extent cx="5486400" cy="3200400"/>'
            f'<wp:docPr id="1" name="Chart 1"/><a:graphic><a:graphicData uri="{C}"><c:chart r:id="rIdC1"/></a:graphicData></a:graphic>'
            '</wp:inline></w:drawing></w:r></w:p>')
    write(path, [('[Content_Types].xml', types('<Override PartName="/word/charts/chart1.xml" '
                                               'ContentType="application/vnd.openxmlformats-officedocument.drawingml.chart+xml"/>')),
                 ('_rels/.rels', rels([('rId1', 'officeDocument', 'word/document.xml')])),
                 ('word/document.xml', document(body)),
                 ('word/_rels/document.xml.rels', rels([('rIdC1', 'chart', 'charts/chart1.xml')])),
                 ('word/charts/chart1.xml', part)])


def equation(path, n):
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import equation_docs
    equation_docs.write(path, '<w:p><w:r><w:t>Before.</w:t></w:r></w:p><w:p>' + equation_docs.equation(n) +
                        '</w:p><w:p><w:r><w:t>After.</w:t></w:r></w:p>')


def equations(path, n):
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import equation_docs
    # 78,000 runs of equation_docs' mix come to about 1.95 MB of OMML each
    body = ''.join(f'<w:p><w:r><w:t>{text(i)}</w:t></w:r></w:p><w:p>' + equation_docs.equation(78000, seed=i) + '</w:p>'
                   for i in range(n))
    equation_docs.write(path, body + '<w:p><w:r><w:t>After.</w:t></w:r></w:p>')


def header_box(path, n):
    WPS = 'http://schemas.microsoft.com/office/word/2010/wordprocessingShape'
    inner = ''.join(f'<w:p><w:r><w:t>{text(i)}</w:t></w:r></w:p>' for i in range(n))
    header = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr xmlns:w="{W}" xmlns:r="{R}" xmlns:wp="{WP}" '
              f'xmlns:a="{A}" xmlns:wps="{WPS}"><w:p><w:r><w:drawing><wp:anchor behindDoc="0" simplePos="0" locked="0" '
              'layoutInCell="1" allowOverlap="1" relativeHeight="1" distT="0" distB="0" distL="0" distR="0">'
              '<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="margin"><wp:posOffset>0</wp:posOffset></wp:positionH>'
              '<wp:positionV relativeFrom="margin"><wp:posOffset>0</wp:posOffset></wp:positionV><wp:extent cx="2743200" cy="914400"/>'
              '<wp:wrapNone/><wp:docPr id="1" name="Text Box 1"/><a:graphic>'
              f'<a:graphicData uri="{WPS}"><wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/>'
              '<a:ext cx="2743200" cy="914400"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></wps:spPr>'
              f'<wps:txbx><w:txbxContent>{inner}</w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic>'
              '</wp:anchor></w:drawing></w:r></w:p></w:hdr>')
    body = (f'<w:p><w:r><w:t>A header with a text box of {n} paragraphs.</w:t></w:r></w:p>'
            '<w:sectPr><w:headerReference w:type="default" r:id="rIdH1"/><w:pgSz w:w="11906" w:h="16838"/>'
            '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>')
    doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
           f'<w:document xmlns:w="{W}" xmlns:r="{R}"><w:body>{body}</w:body></w:document>')
    write(path, [('[Content_Types].xml', types(f'<Override PartName="/word/header1.xml" ContentType="{MAIN}.header+xml"/>')),
                 ('_rels/.rels', rels([('rId1', 'officeDocument', 'word/document.xml')])),
                 ('word/document.xml', doc),
                 ('word/_rels/document.xml.rels', rels([('rIdH1', 'header', 'header1.xml')])),
                 ('word/header1.xml', header)])


FOOTER = (f'<w:ftr xmlns:w="{W}"><w:p><w:r><w:t xml:space="preserve">Page </w:t></w:r><w:fldSimple w:instr=" PAGE ">'
          '<w:r><w:t>1</w:t></w:r></w:fldSimple></w:p></w:ftr>')


def with_footer(path, body):
    doc = document(body).replace('<w:sectPr>', '<w:sectPr><w:footerReference w:type="default" r:id="rIdF1"/>')
    write(path, [('[Content_Types].xml', types(f'<Override PartName="/word/footer1.xml" ContentType="{MAIN}.footer+xml"/>')),
                 ('_rels/.rels', rels([('rId1', 'officeDocument', 'word/document.xml')])),
                 ('word/document.xml', doc),
                 ('word/_rels/document.xml.rels', rels([('rIdF1', 'footer', 'footer1.xml')])),
                 ('word/footer1.xml', FOOTER)])


def paragraphs(path, n):
    with_footer(path, ''.join(f'<w:p><w:r><w:t>{text(i)}</w:t></w:r></w:p>' for i in range(n)))


def pages(path, n):
    body = []
    for p in range(n):
        body.extend(f'<w:p><w:r><w:t>{text(p * 30 + i)}</w:t></w:r></w:p>' for i in range(29))
        body.append(f'<w:p><w:r><w:t>{text(p * 30 + 29)}</w:t></w:r><w:r><w:br w:type="page"/></w:r></w:p>' if p + 1 < n
                    else f'<w:p><w:r><w:t>{text(p * 30 + 29)}</w:t></w:r></w:p>')
    with_footer(path, ''.join(body))


def rows(path, n):
    cell = ''.join(f'<w:p><w:r><w:t>{text(i)}</w:t></w:r></w:p>' for i in range(80))
    grid = '<w:tblPr><w:tblW w:w="9000" w:type="dxa"/></w:tblPr><w:tblGrid><w:gridCol w:w="9000"/></w:tblGrid>'
    table = '<w:tbl>' + grid + ''.join(f'<w:tr><w:tc><w:tcPr><w:tcW w:w="9000" w:type="dxa"/></w:tcPr>{cell}</w:tc></w:tr>'
                                       for _ in range(n)) + '</w:tbl>'
    with_footer(path, table + '<w:p/>')


def small(body):
    return document(f'<w:p><w:r><w:t>{body}</w:t></w:r></w:p>')


def case_types(path, _):
    t = types('').replace('PartName="/word/document.xml"', 'PartName="/Word/Document.xml"')
    write(path, [('[Content_Types].xml', t), ('_rels/.rels', rels([('rId1', 'officeDocument', 'word/document.xml')])),
                 ('word/document.xml', small('The content types name this part /Word/Document.xml.'))])


def case_twins(path, _):
    write(path, [('[Content_Types].xml', types('')), ('_rels/.rels', rels([('rId1', 'officeDocument', 'word/document.xml')])),
                 ('word/document.xml', small('The main part.')), ('Word/Document.xml', small('Its twin in other letters.'))])


def rels_main(path, _):
    write(path, [('[Content_Types].xml', types('')),
                 ('_rels/.rels', rels([('rId1', 'officeDocument', '_rels/.rels'), ('rId2', 'officeDocument', 'word/document.xml')])),
                 ('word/document.xml', small('The real main part.'))])


def picture_main(path, _):
    pic = (f'<w:p><w:r><w:drawing><wp:inline><wp:extent cx="914400" cy="914400"/><wp:docPr id="1" name="p1"/>'
           f'<a:graphic><a:graphicData uri="{PIC}"><pic:pic><pic:nvPicPr><pic:cNvPr id="1" name="p1"/>'
           '<pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rIdP1"/></pic:blipFill><pic:spPr>'
           '<a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="914400"/></a:xfrm><a:prstGeom prst="rect"/>'
           '</pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>')
    write(path, [('[Content_Types].xml', types('')), ('_rels/.rels', rels([('rId1', 'officeDocument', 'word/document.xml')])),
                 ('word/document.xml', document('<w:p><w:r><w:t>A picture that names this part.</w:t></w:r></w:p>' + pic)),
                 ('word/_rels/document.xml.rels', rels([('rIdP1', 'image', 'document.xml')]))])


def types_twice(path, _):
    t = types('<Override PartName="/word/document.xml" ContentType="application/xml"/>')
    write(path, [('[Content_Types].xml', t), ('_rels/.rels', rels([('rId1', 'officeDocument', 'word/document.xml')])),
                 ('word/document.xml', small('Two content types name this part.'))])


KINDS = {'pictures': pictures, 'footnotes': footnotes, 'comments': comments, 'chart': chart, 'equation': equation,
         'equations': equations,
         'headerbox': header_box, 'casetypes': case_types, 'casetwins': case_twins, 'relsmain': rels_main,
         'picturemain': picture_main, 'typestwice': types_twice, 'paragraphs': paragraphs, 'pages': pages, 'rows': rows}

if __name__ == '__main__':
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for arg in sys.argv[2:]:
        kind, _, n = arg.partition(':')
        path = os.path.join(out, f'{kind}-{n}.docx')
        KINDS[kind](path, int(n))
        print(path)
