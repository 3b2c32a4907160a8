#!/usr/bin/env python3
"""Writes a small Word file of three sections: A4 upright with a title page and a
first-page header, A4 across with a header of its own, and Letter in two columns; an
even-page footer with a page number; headings numbered 1, 1.1 and 2 by a Word list.

Usage: word_sections_fixture.py OUT.docx
"""
import sys
import zipfile

W = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'


def para(text, style=None, num=None):
    ppr = ''
    if style:
        ppr += f'<w:pStyle w:val="{style}"/>'
    if num is not None:
        ppr += f'<w:numPr><w:ilvl w:val="{num}"/><w:numId w:val="1"/></w:numPr>'
    return f'<w:p>{"<w:pPr>" + ppr + "</w:pPr>" if ppr else ""}<w:r><w:t xml:space="preserve">{text}</w:t></w:r></w:p>'


LOREM = ('The quick brown fox jumps over the lazy dog while the reader checks that every page keeps '
         'the size and the header of its own section. ')


def body():
    out = [para('Sections report', 'Title')]
    out.append(para('Introduction', 'Heading1', 0))
    out += [para(LOREM * 3) for _ in range(3)]
    out.append(para('Scope', 'Heading2', 1))
    out += [para(LOREM * 4) for _ in range(12)]
    # End of the first section: A4 upright with a title page.
    out.append('<w:p><w:pPr><w:sectPr>'
               '<w:headerReference w:type="default" r:id="rIdH1"/>'
               '<w:headerReference w:type="first" r:id="rIdH2"/>'
               '<w:footerReference w:type="even" r:id="rIdF1"/>'
               '<w:pgSz w:w="11906" w:h="16838"/>'
               '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/>'
               '<w:titlePg/></w:sectPr></w:pPr></w:p>')
    out.append(para('Method', 'Heading1', 0))
    out += [para(LOREM * 2) for _ in range(4)]
    out.append('<w:p><w:pPr><w:sectPr>'
               '<w:headerReference w:type="default" r:id="rIdH3"/>'
               '<w:footerReference w:type="even" r:id="rIdF1"/>'
               '<w:pgSz w:w="16838" w:h="11906" w:orient="landscape"/>'
               '<w:pgMar w:top="1134" w:right="1134" w:bottom="1134" w:left="1134" w:header="708" w:footer="708" w:gutter="0"/>'
               '</w:sectPr></w:pPr></w:p>')
    out += [para(LOREM * 2) for _ in range(8)]
    out.append('<w:sectPr><w:headerReference w:type="default" r:id="rIdH3"/>'
               '<w:footerReference w:type="even" r:id="rIdF1"/>'
               '<w:pgSz w:w="12240" w:h="15840"/>'
               '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/>'
               '<w:cols w:num="2" w:space="720"/></w:sectPr>')
    return f'{DECL}<w:document {W}><w:body>{"".join(out)}</w:body></w:document>'


def styles():
    s = ['<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults>',
         '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>',
         '<w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/><w:basedOn w:val="Normal"/>'
         '<w:rPr><w:sz w:val="48"/></w:rPr></w:style>']
    for n in (1, 2):
        s.append(f'<w:style w:type="paragraph" w:styleId="Heading{n}"><w:name w:val="heading {n}"/>'
                 f'<w:basedOn w:val="Normal"/><w:pPr><w:keepNext/><w:outlineLvl w:val="{n - 1}"/></w:pPr>'
                 f'<w:rPr><w:b/><w:sz w:val="{32 - 4 * n}"/></w:rPr></w:style>')
    return f'{DECL}<w:styles {W}>{"".join(s)}</w:styles>'


def numbering():
    texts = ['%1', '%1.%2', '%1.%2.%3', '%1.%2.%3.%4', '%1.%2.%3.%4.%5', '%1.%2.%3.%4.%5.%6', '%7', '%8', '%9']
    lvls = ''.join(f'<w:lvl w:ilvl="{k}"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:pStyle w:val="Heading{k + 1}"/>'
                   f'<w:lvlText w:val="{t}"/><w:lvlJc w:val="left"/></w:lvl>' for k, t in enumerate(texts))
    return (f'{DECL}<w:numbering {W}><w:abstractNum w:abstractNumId="0"><w:multiLevelType w:val="multilevel"/>{lvls}'
            '</w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>')


def part(root, content):
    return f'{DECL}<w:{root} {W}>{content}</w:{root}>'


PAGE = ('<w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:t xml:space="preserve">Even page </w:t></w:r>'
        '<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> PAGE </w:instrText></w:r>'
        '<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>2</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>')

FILES = {
    '[Content_Types].xml': (
        f'{DECL}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
        '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
        '<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/>'
        '<Override PartName="/word/settings.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/>'
        + ''.join(f'<Override PartName="/word/{n}.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.{k}+xml"/>'
                  for n, k in (('header1', 'header'), ('header2', 'header'), ('header3', 'header'), ('footer1', 'footer')))
        + '</Types>'),
    '_rels/.rels': (f'{DECL}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                    f'<Relationship Id="rId1" Type="{REL}/officeDocument" Target="word/document.xml"/></Relationships>'),
    'word/_rels/document.xml.rels': (
        f'{DECL}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        f'<Relationship Id="rIdS" Type="{REL}/styles" Target="styles.xml"/>'
        f'<Relationship Id="rIdN" Type="{REL}/numbering" Target="numbering.xml"/>'
        f'<Relationship Id="rIdT" Type="{REL}/settings" Target="settings.xml"/>'
        f'<Relationship Id="rIdH1" Type="{REL}/header" Target="header1.xml"/>'
        f'<Relationship Id="rIdH2" Type="{REL}/header" Target="header2.xml"/>'
        f'<Relationship Id="rIdH3" Type="{REL}/header" Target="header3.xml"/>'
        f'<Relationship Id="rIdF1" Type="{REL}/footer" Target="footer1.xml"/></Relationships>'),
    'word/document.xml': body(),
    'word/styles.xml': styles(),
    'word/numbering.xml': numbering(),
    'word/settings.xml': part('settings', '<w:evenAndOddHeaders/>'),
    'word/header1.xml': part('hdr', para('Portrait header')),
    'word/header2.xml': part('hdr', para('Title page header')),
    'word/header3.xml': part('hdr', para('Landscape header')),
    'word/footer1.xml': part('ftr', PAGE),
}

if __name__ == '__main__':
    with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
        for name, text in FILES.items():
            z.writestr(name, text)
