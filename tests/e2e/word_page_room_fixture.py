#!/usr/bin/env python3
"""Writes small Word files that show how much of the page Word gives the body and how tall its
lines are: the room a footer and a header take, Word's line grid, lines of a style whose face
is not installed, and a contents field as Word saved it.

Usage: word_page_room_fixture.py OUTDIR  (writes one NAME.docx per case)
"""
import os
import struct
import sys
import zipfile
import zlib

W = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
     'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
     'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
     'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"')
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
CT = 'application/vnd.openxmlformats-officedocument.wordprocessingml.'
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'


def png(width, height):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    rows = b''.join(b'\x00' + bytes((30, 90, 160)) * width for _ in range(height))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def run(text, rpr=''):
    return f'<w:r>{"<w:rPr>" + rpr + "</w:rPr>" if rpr else ""}<w:t xml:space="preserve">{text}</w:t></w:r>'


def para(runs, ppr=''):
    return f'<w:p>{"<w:pPr>" + ppr + "</w:pPr>" if ppr else ""}{runs}</w:p>'


def picture_run(rid, w_pt, h_pt):
    cx, cy = int(w_pt * 12700), int(h_pt * 12700)
    return (f'<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="{cx}" cy="{cy}"/>'
            '<wp:docPr id="1" name="Logo"/><a:graphic>'
            '<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic>'
            '<pic:nvPicPr><pic:cNvPr id="1" name="logo.png"/><pic:cNvPicPr/></pic:nvPicPr>'
            f'<pic:blipFill><a:blip r:embed="{rid}"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>'
            f'<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="{cx}" cy="{cy}"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>'
            '</wp:inline></w:drawing></w:r>')


def table(rows, widths):
    grid = ''.join(f'<w:gridCol w:w="{w}"/>' for w in widths)
    body = ''.join('<w:tr>' + ''.join(f'<w:tc><w:tcPr><w:tcW w:w="{w}" w:type="dxa"/></w:tcPr>{cell}</w:tc>'
                                      for cell, w in zip(row, widths)) + '</w:tr>' for row in rows)
    return f'<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid>{grid}</w:tblGrid>{body}</w:tbl>'


STYLES_FONT = '<w:rFonts w:ascii="Times New Roman" w:hAnsi="Times New Roman"/>'


def styles(normal_rpr='', extra=''):
    return (f'{DECL}<w:styles {W}><w:docDefaults><w:rPrDefault><w:rPr>{STYLES_FONT}<w:sz w:val="24"/></w:rPr></w:rPrDefault>'
            '<w:pPrDefault><w:pPr/></w:pPrDefault></w:docDefaults>'
            f'<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:rPr>{normal_rpr}</w:rPr></w:style>'
            f'{extra}</w:styles>')


def write(path, body, sect='', header=None, footer=None, style_xml=None, media=None):
    """Letter paper, one-inch margins, header and footer half an inch from the edge unless
    `sect` gives its own w:pgMar; `header`/`footer` are the parts' inner XML."""
    rels = [f'<Relationship Id="rSt" Type="{R}/styles" Target="styles.xml"/>']
    types = [f'<Override PartName="/word/document.xml" ContentType="{CT}document.main+xml"/>',
             f'<Override PartName="/word/styles.xml" ContentType="{CT}styles+xml"/>']
    parts = {'word/styles.xml': style_xml or styles()}
    refs = ''
    for kind, tag, inner in (('header', 'hdr', header), ('footer', 'ftr', footer)):
        if inner is None:
            continue
        parts[f'word/{kind}1.xml'] = f'{DECL}<w:{tag} {W}>{inner}</w:{tag}>'
        rels.append(f'<Relationship Id="r{kind}" Type="{R}/{kind}" Target="{kind}1.xml"/>')
        types.append(f'<Override PartName="/word/{kind}1.xml" ContentType="{CT}{kind}+xml"/>')
        refs += f'<w:{kind}Reference w:type="default" r:id="r{kind}"/>'
        if media:
            parts[f'word/_rels/{kind}1.xml.rels'] = (f'{DECL}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                                                     f'<Relationship Id="rImg" Type="{R}/image" Target="media/logo.png"/></Relationships>')
    if media:
        parts['word/media/logo.png'] = media
    if 'w:pgMar' not in sect:
        sect += '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/>'
    doc = (f'{DECL}<w:document {W}><w:body>{body}<w:sectPr>{refs}<w:pgSz w:w="12240" w:h="15840"/>{sect}</w:sectPr></w:body></w:document>')
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>'
                   + ''.join(types) + '</Types>')
        z.writestr('_rels/.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   f'<Relationship Id="rId1" Type="{R}/officeDocument" Target="word/document.xml"/></Relationships>')
        z.writestr('word/_rels/document.xml.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   + ''.join(rels) + '</Relationships>')
        for name, data in parts.items():
            z.writestr(name, data)
        z.writestr('word/document.xml', doc)


def lines(prefix, n, ppr=''):
    return ''.join(para(run(f'{prefix}{i}'), ppr) for i in range(n))


TABS = '<w:tabs><w:tab w:val="center" w:pos="4680"/><w:tab w:val="right" w:pos="9360"/></w:tabs>'


def main(out):
    os.makedirs(out, exist_ok=True)
    # A bottom margin of 169 pt with a two-line footer half an inch up: the body ends at the margin.
    # The footer's lines set text at a centre and a right tab: each stays one line, also one
    # whose text before the tabs runs past the centre.
    footer = (para(run('Left') + '<w:r><w:tab/></w:r>' + run('Centre') + '<w:r><w:tab/></w:r>' + run('Right'), TABS)
              + para(run('Second'))
              + para(run('Tavlen Consulting Group Limited, 42 Harbour Street') + '<w:r><w:tab/></w:r><w:r><w:tab/></w:r>' + run('PageOne'), TABS))
    write(f'{out}/footer-room.docx', lines('Body', 60), footer=footer,
          sect='<w:pgMar w:top="1440" w:right="1440" w:bottom="3380" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/>')
    # A header of a one-row table, three cells side by side; the body starts under it.
    cells = [para(run(t)) for t in ('CellA', 'CellB', 'CellC')]
    write(f'{out}/header-table.docx', lines('Body', 50), header=table([cells], [3120, 3120, 3120]),
          sect='<w:pgMar w:top="720" w:right="1440" w:bottom="1440" w:left="1440" w:header="360" w:footer="720" w:gutter="0"/>')
    # A header table of a 48 pt logo beside two lines of text, and the paragraph Word keeps after
    # a table: the row is as tall as the logo, the paragraph a line under it.
    logo_cells = [para(picture_run('rImg', 96, 48)), para(run('Company')) + para(run('Title'))]
    write(f'{out}/header-table-logo.docx', lines('Body', 50), header=table([logo_cells], [3000, 6360]) + para(''),
          sect='<w:pgMar w:top="720" w:right="1440" w:bottom="1440" w:left="1440" w:header="360" w:footer="720" w:gutter="0"/>',
          media=png(8, 4))
    # A header's paragraph ending in a break, and its last paragraph's 24 pt space after.
    write(f'{out}/header-break.docx', lines('Body', 50),
          header=para(run('HeadOne') + '<w:r><w:br/></w:r>') + para(run('HeadTwo'), '<w:spacing w:after="480"/>'),
          sect='<w:pgMar w:top="720" w:right="1440" w:bottom="1440" w:left="1440" w:header="360" w:footer="720" w:gutter="0"/>')
    # A 48 pt picture on double lines: Word's line is twice the picture.
    write(f'{out}/header-picture.docx', lines('Body', 50),
          header=para(picture_run('rImg', 96, 48), '<w:spacing w:line="480" w:lineRule="auto"/>'),
          sect='<w:pgMar w:top="720" w:right="1440" w:bottom="1440" w:left="1440" w:header="360" w:footer="720" w:gutter="0"/>',
          media=png(8, 4))
    # Word's line grid of 15.6 pt: 10.5 pt lines take one pitch, 24 pt lines two, and a
    # paragraph that does not snap keeps its own line.
    grid_body = (lines('Grid', 4, '<w:rPr><w:sz w:val="21"/></w:rPr>').replace('<w:t ', '<w:rPr><w:sz w:val="21"/></w:rPr><w:t ')
                 + ''.join(para(run(f'Big{i}', '<w:sz w:val="48"/>')) for i in range(3))
                 + ''.join(para(run(f'Free{i}', '<w:sz w:val="21"/>'), '<w:snapToGrid w:val="0"/>') for i in range(3)))
    write(f'{out}/line-grid.docx', grid_body, sect='<w:docGrid w:type="lines" w:linePitch="312"/>')
    # A style naming a face that is not installed, over runs in Carlito: the lines are Carlito's.
    face = '<w:rFonts w:ascii="Tavlen Missing Face" w:hAnsi="Tavlen Missing Face"/><w:sz w:val="36"/>'
    runs_face = '<w:rFonts w:ascii="Carlito" w:hAnsi="Carlito"/><w:sz w:val="22"/>'
    write(f'{out}/run-fonts.docx', ''.join(para(run(f'Face{i}', runs_face)) for i in range(6)),
          style_xml=styles(face))
    # A contents field of two levels as Word saved it, over headings of three levels.
    heading = lambda n: (f'<w:style w:type="paragraph" w:styleId="Heading{n}"><w:name w:val="heading {n}"/><w:basedOn w:val="Normal"/>'
                         f'<w:pPr><w:outlineLvl w:val="{n - 1}"/></w:pPr></w:style>')
    toc_style = lambda n: (f'<w:style w:type="paragraph" w:styleId="TOC{n}"><w:name w:val="toc {n}"/><w:basedOn w:val="Normal"/>'
                           f'<w:pPr><w:ind w:left="{(n - 1) * 240}"/></w:pPr></w:style>')
    entry = lambda n, text, page: para(run(text) + '<w:r><w:tab/></w:r>' + run(page),
                                       f'<w:pStyle w:val="TOC{n}"/><w:tabs><w:tab w:val="right" w:leader="dot" w:pos="9350"/></w:tabs>')
    toc = ('<w:p><w:pPr><w:pStyle w:val="TOC1"/><w:tabs><w:tab w:val="right" w:leader="dot" w:pos="9350"/></w:tabs></w:pPr>'
           '<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> TOC \\o "1-2" \\h \\z \\u </w:instrText></w:r>'
           '<w:r><w:fldChar w:fldCharType="separate"/></w:r>' + run('SavedOne') + '<w:r><w:tab/></w:r>' + run('1') + '</w:p>'
           + entry(2, 'SavedTwo', '1') + entry(1, 'SavedThree', '2')
           + '<w:p><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>')
    body = (toc + para(run('ChapterOne'), '<w:pStyle w:val="Heading1"/>') + para(run('SectionOne'), '<w:pStyle w:val="Heading2"/>')
            + para(run('DeepOne'), '<w:pStyle w:val="Heading3"/>') + para(run('ChapterTwo'), '<w:pStyle w:val="Heading1"/>'))
    contents_styles = styles('', ''.join(heading(n) + toc_style(n) for n in (1, 2, 3)))
    write(f'{out}/contents.docx', body, style_xml=contents_styles)
    # The same on Word's line grid of 15.6 pt: the contents lines take a pitch each.
    write(f'{out}/contents-grid.docx', body, style_xml=contents_styles, sect='<w:docGrid w:type="lines" w:linePitch="312"/>')


if __name__ == '__main__':
    main(sys.argv[1])
