#!/usr/bin/env python3
"""Writes a small Word file whose header shows a company logo (a PNG picture) before the
company's name, whose footer holds a drawn shape (a blue circle) beside its text, and
whose body has a list with a picture bullet (a small red square).

Usage: word_header_logo_fixture.py OUT.docx
"""
import struct
import sys
import zipfile
import zlib

W = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
     'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
     'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
     'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture" '
     'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" '
     'xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office"')
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'


def png(width, height, pixel):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    rows = b''.join(b'\x00' + b''.join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def logo_pixel(x, y):
    # A dark green band with three light bars: plain to see, plain to tell apart.
    if 10 <= y < 70 and any(20 + 70 * k <= x < 60 + 70 * k for k in range(3)):
        return (240, 200, 40)
    return (20, 110, 70)


LOGO = png(240, 80, logo_pixel)
DOT = png(12, 12, lambda x, y: (220, 30, 30))


def text_run(text):
    return f'<w:r><w:t xml:space="preserve">{text}</w:t></w:r>'


def para(runs, ppr=''):
    return f'<w:p>{"<w:pPr>" + ppr + "</w:pPr>" if ppr else ""}{runs}</w:p>'


def logo_run():
    # 240 by 80 pixels shown at 1.5 by 0.5 inches.
    return ('<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="1371600" cy="457200"/>'
            '<wp:docPr id="1" name="Logo" descr="Acme logo"/><a:graphic>'
            '<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic>'
            '<pic:nvPicPr><pic:cNvPr id="1" name="logo.png"/><pic:cNvPicPr/></pic:nvPicPr>'
            '<pic:blipFill><a:blip r:embed="rIdLogo"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>'
            '<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1371600" cy="457200"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>'
            '</wp:inline></w:drawing></w:r>')


def circle_run():
    return ('<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="304800" cy="304800"/>'
            '<wp:docPr id="2" name="Seal"/><a:graphic>'
            '<a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp>'
            '<wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="304800" cy="304800"/></a:xfrm>'
            '<a:prstGeom prst="ellipse"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val="2E74B5"/></a:solidFill></wps:spPr>'
            '<wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>')


LOREM = ('Every page of this report carries the company logo in its header and the seal in its footer. ')


def body():
    out = [para(text_run('Quarterly report'), '<w:pStyle w:val="Title"/>')]
    out += [para(text_run(LOREM * 3)) for _ in range(2)]
    for item in ('Sales grew in every region', 'Costs stayed flat', 'Two new offices opened'):
        out.append(para(text_run(item), '<w:pStyle w:val="ListParagraph"/><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr>'))
    out += [para(text_run(LOREM * 4)) for _ in range(3)]
    out.append('<w:sectPr><w:headerReference w:type="default" r:id="rIdH1"/><w:footerReference w:type="default" r:id="rIdF1"/>'
               '<w:pgSz w:w="11906" w:h="16838"/>'
               '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/>'
               '</w:sectPr>')
    return f'{DECL}<w:document {W}><w:body>{"".join(out)}</w:body></w:document>'


def numbering():
    levels = ''.join(f'<w:lvl w:ilvl="{k}"><w:start w:val="1"/><w:numFmt w:val="bullet"/><w:lvlText w:val="&#61623;"/>'
                     f'<w:lvlPicBulletId w:val="0"/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="{720 * (k + 1)}" w:hanging="360"/></w:pPr>'
                     '<w:rPr><w:rFonts w:ascii="Symbol" w:hAnsi="Symbol" w:hint="default"/></w:rPr></w:lvl>' for k in range(9))
    return (f'{DECL}<w:numbering {W}><w:numPicBullet w:numPicBulletId="0"><w:pict>'
            '<v:shape id="_x0000_i1025" type="#_x0000_t75" style="width:9pt;height:9pt" o:bullet="t">'
            '<v:imagedata r:id="rIdDot" o:title=""/></v:shape></w:pict></w:numPicBullet>'
            f'<w:abstractNum w:abstractNumId="0"><w:multiLevelType w:val="hybridMultilevel"/>{levels}</w:abstractNum>'
            '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>')


def styles():
    return (f'{DECL}<w:styles {W}><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults>'
            '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
            '<w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/><w:rPr><w:sz w:val="48"/></w:rPr></w:style>'
            '<w:style w:type="paragraph" w:styleId="ListParagraph"><w:name w:val="List Paragraph"/></w:style></w:styles>')


def rels(*entries):
    return (f'{DECL}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            + ''.join(f'<Relationship Id="{i}" Type="{REL}/{t}" Target="{target}"/>' for i, t, target in entries)
            + '</Relationships>')


def part(root, content):
    return f'{DECL}<w:{root} {W}>{content}</w:{root}>'


FILES = {
    '[Content_Types].xml': (
        f'{DECL}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Default Extension="png" ContentType="image/png"/>'
        '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
        '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
        '<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/>'
        '<Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>'
        '<Override PartName="/word/footer1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"/>'
        '</Types>'),
    '_rels/.rels': rels(('rId1', 'officeDocument', 'word/document.xml')),
    'word/_rels/document.xml.rels': rels(('rIdS', 'styles', 'styles.xml'), ('rIdN', 'numbering', 'numbering.xml'),
                                         ('rIdH1', 'header', 'header1.xml'), ('rIdF1', 'footer', 'footer1.xml')),
    'word/document.xml': body(),
    'word/styles.xml': styles(),
    'word/numbering.xml': numbering(),
    'word/_rels/numbering.xml.rels': rels(('rIdDot', 'image', 'media/dot.png')),
    'word/header1.xml': part('hdr', para(logo_run() + '<w:r><w:tab/></w:r>' + text_run('Acme Ltd'))),
    'word/_rels/header1.xml.rels': rels(('rIdLogo', 'image', 'media/logo.png')),
    'word/footer1.xml': part('ftr', para(circle_run() + text_run(' Confidential'))),
}

if __name__ == '__main__':
    with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
        for name, text in FILES.items():
            z.writestr(name, text)
        z.writestr('word/media/logo.png', LOGO)
        z.writestr('word/media/dot.png', DOT)
