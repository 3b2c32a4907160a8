#!/usr/bin/env python3
"""Small Word files whose structure a save must give back: word_roundtrip_fixture.py KIND OUT.docx
(KIND: plain, kept)."""
import sys
import zipfile

W = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
PKG = 'http://schemas.openxmlformats.org/package/2006'
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
MAIN = 'application/vnd.openxmlformats-officedocument.wordprocessingml.'
SECT = ('<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
        'w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>')


def make(out, body, styles='', parts=None, sect=SECT):
    """parts: {name: (content type, relationship type, xml)} beside the main part."""
    parts = dict(parts or {})
    if styles:
        parts['styles.xml'] = (MAIN + 'styles+xml', 'styles', '<w:styles ' + W + '>' + styles + '</w:styles>')
    ct = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="' + PKG + '/content-types">'
          '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
          '<Default Extension="xml" ContentType="application/xml"/>'
          '<Override PartName="/word/document.xml" ContentType="' + MAIN + 'document.main+xml"/>')
    rels = ''
    for i, (name, (ctype, rtype, _)) in enumerate(sorted(parts.items())):
        ct += '<Override PartName="/word/' + name + '" ContentType="' + ctype + '"/>'
        rels += '<Relationship Id="rP%d" Type="%s%s" Target="%s"/>' % (i, REL, rtype, name)
    with zipfile.ZipFile(out, 'w') as z:
        z.writestr('[Content_Types].xml', ct + '</Types>')
        z.writestr('_rels/.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="' + PKG + '/relationships">'
                   '<Relationship Id="rId1" Type="' + REL + 'officeDocument" Target="word/document.xml"/></Relationships>')
        z.writestr('word/_rels/document.xml.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="'
                   + PKG + '/relationships">' + rels + '</Relationships>')
        z.writestr('word/document.xml', '<?xml version="1.0" encoding="UTF-8"?><w:document ' + W + '><w:body>'
                   + body + sect + '</w:body></w:document>')
        for name, (_, _, xml) in parts.items():
            z.writestr('word/' + name, '<?xml version="1.0" encoding="UTF-8"?>' + xml)


def p(text, ppr='', rpr=''):
    return ('<w:p><w:pPr>%s</w:pPr><w:r><w:rPr>%s</w:rPr><w:t xml:space="preserve">%s</w:t></w:r></w:p>'
            % (ppr, rpr, text))


def plain(out):
    # An English document as Word writes one: its language in the style defaults.
    styles = ('<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/><w:sz w:val="22"/>'
              '<w:lang w:val="en-US"/></w:rPr></w:rPrDefault></w:docDefaults>'
              '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>')
    make(out, p('A letter to a colleague.') + p('With a second paragraph.'), styles)


def kept(out):
    # A paragraph with what an edit of its text must leave as it stood: run looks Word keeps
    # (a language, rsids), a bookmark a field points at and a caption number field.
    styles = ('<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>')
    first = ('<w:p w:rsidR="00A1B2C3"><w:pPr><w:spacing w:after="120"/><w:jc w:val="center"/></w:pPr>'
             '<w:bookmarkStart w:id="0" w:name="_Ref1"/><w:r w:rsidR="00D4"><w:rPr><w:b/><w:lang w:val="de-DE"/></w:rPr>'
             '<w:t xml:space="preserve">Figure </w:t></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r>'
             '<w:r><w:instrText xml:space="preserve"> SEQ Figure \\* ARABIC </w:instrText></w:r>'
             '<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>1</w:t></w:r>'
             '<w:r><w:fldChar w:fldCharType="end"/></w:r><w:bookmarkEnd w:id="0"/>'
             '<w:r w:rsidR="00E5"><w:rPr><w:lang w:val="de-DE"/></w:rPr><w:t>: the river</w:t></w:r></w:p>')
    make(out, first + p('Another paragraph.'), styles)


KINDS = {'plain': plain, 'kept': kept}

if __name__ == '__main__':
    if len(sys.argv) != 3 or sys.argv[1] not in KINDS:
        sys.exit(__doc__)
    KINDS[sys.argv[1]](sys.argv[2])
