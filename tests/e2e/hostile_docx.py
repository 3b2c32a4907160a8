#!/usr/bin/env python3
"""Hostile and unusual Word files for tests/e2e/hostile_files.test.mjs, made at test time.

    hostile_docx.py OUT_DIR

Each file aims at one reader: a lying metafile header, a 1000-deep group of shapes, chains
of 100,000 styles and numbering levels, zip tricks (a part that lies about its size, entries
named to climb out, a part packed far past 200 to 1), an entity bomb, a long equation, a
large chart table and many paragraphs. None of them should hang the program, and what it
writes from each must open again.
"""
import os
import struct
import sys
import zipfile

W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
M = 'http://schemas.openxmlformats.org/officeDocument/2006/math'
WP = 'http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing'
A = 'http://schemas.openxmlformats.org/drawingml/2006/main'
PIC = 'http://schemas.openxmlformats.org/drawingml/2006/picture'
WPG = 'http://schemas.microsoft.com/office/word/2010/wordprocessingGroup'
WPS = 'http://schemas.microsoft.com/office/word/2010/wordprocessingShape'

TYPES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
         '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/><Default Extension="emf" ContentType="image/x-emf"/>'
         '<Override PartName="/word/document.xml" ContentType="application/'
         'vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
ROOT_RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
             '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
             'officeDocument" Target="word/document.xml"/></Relationships>')


def document(body, extra_ns=''):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            f'<w:document xmlns:w="{W}" xmlns:r="{R}" xmlns:m="{M}" xmlns:wp="{WP}" xmlns:a="{A}" xmlns:pic="{PIC}" '
            f'xmlns:wpg="{WPG}" xmlns:wps="{WPS}"{extra_ns}><w:body>{body}</w:body></w:document>')


def rels(items):
    inner = ''.join(f'<Relationship Id="{i}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/{t}" '
                    f'Target="{target}"/>' for i, t, target in items)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            f'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">{inner}</Relationships>')


def para(text):
    return f'<w:p><w:r><w:t>{text}</w:t></w:r></w:p>'


def write(path, parts, method=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path, 'w', method) as z:
        z.writestr('[Content_Types].xml', TYPES)
        z.writestr('_rels/.rels', ROOT_RELS)
        for name, data in parts:
            z.writestr(name, data)


def inline_picture(rid):
    return ('<w:p><w:r><w:drawing><wp:inline><wp:extent cx="914400" cy="914400"/><wp:docPr id="1" name="p"/>'
            '<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic>'
            f'<pic:nvPicPr><pic:cNvPr id="1" name="p"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="{rid}"/>'
            '</pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="914400"/></a:xfrm>'
            '<a:prstGeom prst="rect"/></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>')


def lying_emf():
    # An EMF header that claims huge bounds, a record count it does not have and a size past its end.
    header = struct.pack('<II4i4iIIIIHHIIII2i2i', 1, 108, 0, 0, 2**31 - 1, 2**31 - 1, 0, 0, 2**31 - 1, 2**31 - 1,
                         0x464D4520, 0x10000, 2**31, 2**30, 65535, 0, 0, 0, 0, 0, 1920, 1080, 508, 285)
    return header + struct.pack('<II', 14, 2**31) + b'\0' * 8


def make(out):
    os.makedirs(out, exist_ok=True)
    files = {}
    pic_rels = rels([('rId5', 'image', 'media/image1.emf')])

    files['lying-metafile'] = [('word/document.xml', document(para('Before.') + inline_picture('rId5') + para('After.'))),
                               ('word/_rels/document.xml.rels', pic_rels), ('word/media/image1.emf', lying_emf())]

    group = ('<wpg:wgp><wpg:cNvGrpSpPr/><wpg:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="100" cy="100"/>'
             '<a:chOff x="0" y="0"/><a:chExt cx="100" cy="100"/></a:xfrm></wpg:grpSpPr>')
    deep = group * 1000 + '<wps:wsp><wps:spPr/><wps:txbx><w:txbxContent>' + para('deep') + '</w:txbxContent></wps:txbx></wps:wsp>' + '</wpg:wgp>' * 1000
    files['deep-group'] = [('word/document.xml', document(
        '<w:p><w:r><w:drawing><wp:anchor><wp:extent cx="100" cy="100"/><wp:docPr id="1" name="g"/><a:graphic>'
        f'<a:graphicData uri="{WPG}">{deep}</a:graphicData></a:graphic></wp:anchor></w:drawing></w:r></w:p>'))]

    styles = ''.join(f'<w:style w:type="paragraph" w:styleId="S{i}"><w:name w:val="S{i}"/><w:basedOn w:val="S{i + 1}"/>'
                     f'<w:rPr><w:b/></w:rPr></w:style>' for i in range(100000))
    styles += '<w:style w:type="paragraph" w:styleId="S100000"><w:basedOn w:val="S0"/></w:style>'
    files['style-chain'] = [('word/document.xml', document('<w:p><w:pPr><w:pStyle w:val="S0"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>')),
                            ('word/_rels/document.xml.rels', rels([('rId1', 'styles', 'styles.xml')])),
                            ('word/styles.xml', f'<w:styles xmlns:w="{W}">{styles}</w:styles>')]

    nums = ''.join(f'<w:abstractNum w:abstractNumId="{i}"><w:numStyleLink w:val="L{i + 1}"/></w:abstractNum>' for i in range(100000))
    nums += ''.join(f'<w:num w:numId="{i + 1}"><w:abstractNumId w:val="{i}"/></w:num>' for i in range(100000))
    files['numbering-chain'] = [('word/document.xml', document('<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr>'
                                                                '<w:r><w:t>item</w:t></w:r></w:p>')),
                                ('word/_rels/document.xml.rels', rels([('rId1', 'numbering', 'numbering.xml')])),
                                ('word/numbering.xml', f'<w:numbering xmlns:w="{W}">{nums}</w:numbering>')]

    entities = '<!DOCTYPE w:document [<!ENTITY a "aaaaaaaaaa">' + ''.join(
        f'<!ENTITY {chr(98 + i)} "&{chr(97 + i)};&{chr(97 + i)};&{chr(97 + i)};&{chr(97 + i)};&{chr(97 + i)};&{chr(97 + i)};&{chr(97 + i)};&{chr(97 + i)};&{chr(97 + i)};&{chr(97 + i)};">'
        for i in range(9)) + ']>'
    files['entity-bomb'] = [('word/document.xml', document(para('&j;')).replace('?>', '?>' + entities, 1))]

    # Past 1 MiB and packed past 200 to 1, as a python-docx file of identical paragraphs is.
    files['many-paragraphs'] = [('word/document.xml', document(para('The same words again.') * 25000))]

    runs = ''.join(f'<m:r><m:t>{"x+2y="[i % 5]}</m:t></m:r>' for i in range(30000))
    files['long-equation'] = [('word/document.xml', document(f'<w:p><m:oMathPara><m:oMath>{runs}</m:oMath></m:oMathPara></w:p>'))]

    for name, parts in files.items():
        write(os.path.join(out, name + '.docx'), parts)

    # Zip tricks: names that climb out and a part whose directory understates its size.
    path = os.path.join(out, 'zip-tricks.docx')
    write(path, [('word/document.xml', document(para('Zip tricks.'))), ('../../evil.xml', '<x/>'), ('/abs.xml', '<x/>'),
                 ('word/media/big.bin', b'\0' * (8 << 20))])
    data = bytearray(open(path, 'rb').read())
    at = data.rfind(b'PK\x01\x02')  # the last entry's directory record: say it is 10 bytes
    struct.pack_into('<I', data, at + 24, 10)
    open(path, 'wb').write(bytes(data))
    return sorted(os.listdir(out))


if __name__ == '__main__':
    print('\n'.join(make(sys.argv[1] if len(sys.argv) > 1 else '.')))
