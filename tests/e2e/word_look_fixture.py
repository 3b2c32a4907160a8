#!/usr/bin/env python3
"""Small Word files for the look of a Word page: word_look_fixture.py KIND OUT.docx
(KIND: headings, lists, fonts)."""
import sys
import zipfile
W='xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture" xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" xmlns:v="urn:schemas-microsoft-com:vml" xmlns:w10="urn:schemas-microsoft-com:office:word"'
def make(out, body, numbering=None, styles=None, fonts=None, extra=None):
    z=zipfile.ZipFile(out,'w')
    ct='<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
    rels=''
    if numbering: ct+='<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/>'; rels+='<Relationship Id="rN" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/>'
    if styles: ct+='<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'; rels+='<Relationship Id="rS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
    if fonts: ct+='<Override PartName="/word/fontTable.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"/>'; rels+='<Relationship Id="rF" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable" Target="fontTable.xml"/>'
    for name,(ctype,rel,data) in (extra or {}).items():
        rels+=rel; z.writestr(name,data)
        if ctype: ct+=ctype
    ct+='</Types>'
    z.writestr('[Content_Types].xml',ct)
    z.writestr('_rels/.rels','<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
    z.writestr('word/_rels/document.xml.rels','<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'+rels+'</Relationships>')
    z.writestr('word/document.xml','<?xml version="1.0" encoding="UTF-8"?><w:document '+W+'><w:body>'+body+'<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>')
    if numbering: z.writestr('word/numbering.xml','<?xml version="1.0" encoding="UTF-8"?><w:numbering '+W+'>'+numbering+'</w:numbering>')
    if styles: z.writestr('word/styles.xml','<?xml version="1.0" encoding="UTF-8"?><w:styles '+W+'>'+styles+'</w:styles>')
    if fonts: z.writestr('word/fontTable.xml','<?xml version="1.0" encoding="UTF-8"?><w:fonts '+W+'>'+fonts+'</w:fonts>')
    z.close()
def p(text, style=None, num=None, ilvl=0, rpr=''):
    ppr=''
    if style: ppr+='<w:pStyle w:val="%s"/>'%style
    if num: ppr+='<w:numPr><w:ilvl w:val="%d"/><w:numId w:val="%s"/></w:numPr>'%(ilvl,num)
    return '<w:p><w:pPr>%s</w:pPr><w:r><w:rPr>%s</w:rPr><w:t xml:space="preserve">%s</w:t></w:r></w:p>'%(ppr,rpr,text)


def headings(out):
    fmts = [('cardinalText', 'Chapter %1'), ('ordinal', '%2 part of %1'), ('ordinalText', '%3 section'), ('upperRoman', '%4.'),
            ('decimal', '%5.'), ('decimal', '%6.')]
    lv = ''.join('<w:lvl w:ilvl="%d"><w:start w:val="1"/><w:numFmt w:val="%s"/><w:lvlText w:val="%s"/>'
                 '<w:pPr><w:ind w:left="0" w:hanging="0"/></w:pPr></w:lvl>' % (k, f, t) for k, (f, t) in enumerate(fmts))
    num = '<w:abstractNum w:abstractNumId="0">' + lv + '</w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>'
    st = ''.join('<w:style w:type="paragraph" w:styleId="Heading%d"><w:name w:val="heading %d"/><w:pPr><w:keepNext/>'
                 '<w:numPr><w:ilvl w:val="%d"/><w:numId w:val="1"/></w:numPr><w:outlineLvl w:val="%d"/></w:pPr>'
                 '<w:rPr><w:b/><w:sz w:val="%d"/></w:rPr></w:style>' % (k, k, k - 1, k - 1, 36 - 4 * k) for k in range(1, 5))
    body = ''
    for ch in ['Lakes', 'Rivers']:
        body += p(ch, 'Heading1') + p('Some text about ' + ch.lower() + '.')
        for s in ['Northern', 'Southern']:
            body += p(s + ' ' + ch.lower(), 'Heading2')
            for t in range(1, 3):
                body += p('Survey %d' % t, 'Heading3')
            body += p('Samples', 'Heading4') + p('Results', 'Heading4')
    make(out, body, num, st)


def lists(out):
    # As pandoc writes a nested list: each level a list definition of its own, the inner
    # one's items at level 1; and a list whose levels say "1)" and "(a)".
    def abstract(n, fmts):
        return '<w:abstractNum w:abstractNumId="%d">' % n + ''.join(
            '<w:lvl w:ilvl="%d"><w:start w:val="1"/><w:numFmt w:val="%s"/><w:lvlText w:val="%s"/>'
            '<w:pPr><w:ind w:left="%d" w:hanging="360"/></w:pPr></w:lvl>' % (k, f, t, 720 * (k + 1))
            for k, (f, t) in enumerate(fmts)) + '</w:abstractNum>'
    plain = [('decimal', '%d.' % 0)] * 0 + [('decimal', '%' + str(k + 1) + '.') for k in range(9)]
    paren = [('decimal', '%1)'), ('lowerLetter', '(%2)'), ('lowerRoman', '%3.')] + plain[3:]
    num = (abstract(0, plain) + abstract(1, plain) + abstract(2, paren) +
           '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>'
           '<w:num w:numId="3"><w:abstractNumId w:val="2"/></w:num>')
    body = p('Waters of the north.')
    body += p('Lakes', num='1') + p('Northern basin', num='2', ilvl=1) + p('Southern basin', num='2', ilvl=1) + p('Rivers', num='1')
    body += p('Between the lists.')
    body += p('Boats', num='3') + p('Sail', num='3', ilvl=1) + p('Oar', num='3', ilvl=1) + p('Ships', num='3')
    make(out, body, num)


LOREM = ('Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore '
         'et dolore magna aliqua. ') * 4


def png(width, height, rgb):
    import struct, zlib
    raw = b''.join(b'\0' + bytes(rgb) * width for _ in range(height))
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


def anchor(inner, cx, cy, h, v, wrap='<wp:wrapSquare wrapText="bothSides"/>', behind='0', name='Box', n=1, effect=(0, 0, 0, 0)):
    return ('<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="95250" distR="95250" simplePos="0" relativeHeight="%d" '
            'behindDoc="%s" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>%s%s'
            '<wp:extent cx="%d" cy="%d"/><wp:effectExtent l="%d" t="%d" r="%d" b="%d"/>%s<wp:docPr id="%d" name="%s %d"/>'
            '<a:graphic>%s</a:graphic></wp:anchor></w:drawing></w:r>' % ((n + 2, behind, h, v, cx, cy) + tuple(effect) + (wrap, n, name, n, inner)))


def pos(axis, frm, what, value):
    return '<wp:position%s relativeFrom="%s"><wp:%s>%s</wp:%s></wp:position%s>' % (axis, frm, what, value, what, axis)


def box_graphic(text, body_pr):
    return ('<a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp><wps:cNvSpPr txBox="1"/>'
            '<wps:spPr><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></wps:spPr><wps:txbx><w:txbxContent><w:p><w:r><w:t xml:space="preserve">'
            + text + '</w:t></w:r></w:p></w:txbxContent></wps:txbx>' + body_pr + '</wps:wsp></a:graphicData>')


def boxes(out):
    # As LibreOffice writes its frames: a box of fixed width and height, no insets, 6 cm from the
    # column's left; a box whose lines do not wrap, its extent far too narrow; a VML box fitted
    # to its text, centred in the margins, text above and below it.
    fixed = anchor(box_graphic('This box is five centimetres wide and its text wraps inside it.',
                               '<wps:bodyPr wrap="square" lIns="0" tIns="0" rIns="0" bIns="0" anchor="t"><a:noAutofit/></wps:bodyPr>'),
                   1799590, 1143000, pos('H', 'column', 'posOffset', 2160270), pos('V', 'paragraph', 'posOffset', 71755), n=1)
    grows = anchor(box_graphic('One line that makes its box wide', '<wps:bodyPr wrap="none"><a:spAutoFit/></wps:bodyPr>'),
                   190500, 285750, pos('H', 'column', 'posOffset', 0), pos('V', 'paragraph', 'posOffset', 0),
                   wrap='<wp:wrapTopAndBottom/>', n=2)
    vml = ('<w:r><w:pict><v:rect style="position:absolute;margin-left:0;margin-top:0;width:200pt;height:20pt;z-index:5;'
           'mso-position-horizontal:center;mso-position-horizontal-relative:margin"><v:textbox style="mso-fit-shape-to-text:t">'
           '<w:txbxContent><w:p><w:r><w:t>A VML box centred between the margins, as tall as its text.</w:t></w:r></w:p>'
           '</w:txbxContent></v:textbox><w10:wrap type="topAndBottom"/></v:rect></w:pict></w:r>')
    body = p('Text boxes keep their size.')
    body += '<w:p><w:r><w:t xml:space="preserve">Beside the fixed box. </w:t></w:r>' + fixed + '<w:r><w:t xml:space="preserve">' + LOREM + '</w:t></w:r></w:p>'
    body += '<w:p>' + grows + '<w:r><w:t xml:space="preserve">Below the box that grows in width.</w:t></w:r></w:p>'
    body += '<w:p>' + vml + '<w:r><w:t xml:space="preserve">Below the VML box.</w:t></w:r></w:p>'
    body += p(LOREM)
    make(out, body)


def floating(out):
    # A picture 8 cm from the column's left with text around it; one 2 inches from the page's
    # edge with text above and below; one behind the text in the right margin, an inch down the page.
    def picture(rid, n):
        return ('<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr>'
                '<pic:cNvPr id="%d" name="p%d.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="%s"/>'
                '<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1079500" cy="809625"/>'
                '</a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>' % (n, n, rid))
    square = anchor(picture('rIdRed', 1), 1079500, 809625, pos('H', 'column', 'posOffset', 2879725), pos('V', 'paragraph', 'posOffset', 0),
                    name='Picture', n=1)
    between = anchor(picture('rIdBlue', 2), 1079500, 809625, pos('H', 'page', 'posOffset', 1828800), pos('V', 'paragraph', 'posOffset', 0),
                     wrap='<wp:wrapTopAndBottom/>', name='Picture', n=2)
    behind = anchor(picture('rIdGreen', 3), 457200, 457200, pos('H', 'rightMargin', 'align', 'left'), pos('V', 'page', 'posOffset', 914400),
                    wrap='<wp:wrapNone/>', behind='1', name='Picture', n=3)
    body = p('Floating pictures stand at their offsets.')
    body += '<w:p>' + square + '<w:r><w:t xml:space="preserve">' + LOREM + '</w:t></w:r></w:p>'
    body += '<w:p>' + between + '<w:r><w:t xml:space="preserve">Below the picture two inches from the page edge.</w:t></w:r></w:p>'
    body += '<w:p>' + behind + '<w:r><w:t xml:space="preserve">' + LOREM + '</w:t></w:r></w:p>'
    img = lambda rid, name, rgb: ('word/media/' + name, (None, '<Relationship Id="%s" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/%s"/>' % (rid, name), png(40, 30, rgb)))
    make(out, body, extra=dict([img('rIdRed', 'red.png', (200, 60, 50)), img('rIdBlue', 'blue.png', (50, 90, 200)), img('rIdGreen', 'green.png', (40, 160, 80))]))


def effects(out):
    # A picture at the column's left edge with a shadow reaching 20 px past its right edge and
    # 10 px below it (as Word writes a picture style's shadow), the text on its right; a picture
    # with the same shadow, text above and below it.
    def picture(n):
        return ('<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr>'
                '<pic:cNvPr id="%d" name="p%d.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rIdRed"/>'
                '<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1079500" cy="809625"/>'
                '</a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:effectLst><a:outerShdw blurRad="50800" dist="152400" dir="2700000">'
                '<a:srgbClr val="000000"><a:alpha val="40000"/></a:srgbClr></a:outerShdw></a:effectLst></pic:spPr></pic:pic></a:graphicData>' % (n, n))
    shadow = (0, 0, 190500, 95250)
    square = anchor(picture(1), 1079500, 809625, pos('H', 'column', 'align', 'left'), pos('V', 'paragraph', 'posOffset', 0),
                    wrap='<wp:wrapSquare wrapText="right"/>', name='Picture', n=1, effect=shadow)
    between = anchor(picture(2), 1079500, 809625, pos('H', 'column', 'align', 'left'), pos('V', 'paragraph', 'posOffset', 0),
                     wrap='<wp:wrapTopAndBottom/>', name='Picture', n=2, effect=shadow)
    body = p('Pictures with shadows.')
    body += '<w:p>' + square + '<w:r><w:t xml:space="preserve">' + LOREM + '</w:t></w:r></w:p>'
    body += '<w:p>' + between + '<w:r><w:t xml:space="preserve">Below the shadowed picture.</w:t></w:r></w:p>'
    make(out, body, extra=dict([('word/media/red.png', (None, '<Relationship Id="rIdRed" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/red.png"/>', png(40, 30, (200, 60, 50))))]))


def inline_effects(out):
    # A picture in a line of text with a shadow reaching 20 px past its right edge and 10 px
    # below it, the next line under it.
    inline = ('<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="1079500" cy="809625"/>'
              '<wp:effectExtent l="0" t="0" r="190500" b="95250"/><wp:docPr id="1" name="Picture 1"/>'
              '<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr>'
              '<pic:cNvPr id="1" name="p1.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rIdRed"/>'
              '<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1079500" cy="809625"/>'
              '</a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:effectLst><a:outerShdw blurRad="50800" dist="152400" dir="2700000">'
              '<a:srgbClr val="000000"><a:alpha val="40000"/></a:srgbClr></a:outerShdw></a:effectLst></pic:spPr></pic:pic></a:graphicData>'
              '</a:graphic></wp:inline></w:drawing></w:r>')
    body = p('A picture in the line.')
    body += '<w:p><w:r><w:t xml:space="preserve">Before </w:t></w:r>' + inline + '<w:r><w:t xml:space="preserve">after the shadow.</w:t></w:r></w:p>'
    body += p('The line below the shadow.')
    make(out, body, extra=dict([('word/media/red.png', (None, '<Relationship Id="rIdRed" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/red.png"/>', png(40, 30, (200, 60, 50))))]))


def fonts(out):
    # Inline code in a font the program does not carry, described by the font table as fixed
    # pitch; a title in a light family; a house font the table calls swiss.
    table = ('<w:font w:name="Consolas"><w:panose1 w:val="020B0609020204030204"/><w:family w:val="modern"/><w:pitch w:val="fixed"/></w:font>'
             '<w:font w:name="Harbour Grotesk"><w:family w:val="swiss"/><w:pitch w:val="variable"/></w:font>'
             '<w:font w:name="Calibri Light"><w:family w:val="swiss"/><w:pitch w:val="variable"/></w:font>')
    def r(text, font, extra=''):
        return ('<w:r><w:rPr><w:rFonts w:ascii="%s" w:hAnsi="%s"/>%s</w:rPr><w:t xml:space="preserve">%s</w:t></w:r>' % (font, font, extra, text))
    body = '<w:p>' + r('Harbour report', 'Calibri Light', '<w:sz w:val="56"/>') + '</w:p>'
    body += '<w:p>' + r('Call ', 'Times New Roman') + r('open_gate(north)', 'Consolas') + r(' before the tide turns.', 'Times New Roman') + '</w:p>'
    body += '<w:p>' + r('Set in the house face, which is a sans.', 'Harbour Grotesk') + '</w:p>'
    make(out, body, fonts=table)


def labels(out):
    # Lists Word numbers across the paragraphs between their items: one going on at level 1
    # and starting at level 2, a bulleted list that numbers its second level, and a list
    # whose items carry Word's own indents, set small.
    def lvl(k, f, t, left, hang):
        return ('<w:lvl w:ilvl="%d"><w:start w:val="1"/><w:numFmt w:val="%s"/><w:lvlText w:val="%s"/>'
                '<w:pPr><w:ind w:left="%d" w:hanging="%d"/></w:pPr></w:lvl>' % (k, f, t, left, hang))
    num = ('<w:abstractNum w:abstractNumId="0">' + lvl(0, 'decimal', '%1.', 720, 360) + lvl(1, 'decimal', '%1.%2', 1440, 360)
           + lvl(2, 'lowerRoman', '(%3)', 2160, 360) + '</w:abstractNum>'
           '<w:abstractNum w:abstractNumId="1">' + lvl(0, 'bullet', '-', 720, 360) + lvl(1, 'decimal', '%2.', 1440, 360) + '</w:abstractNum>'
           '<w:abstractNum w:abstractNumId="2">' + lvl(0, 'decimal', '%1.', 426, 426) + '</w:abstractNum>'
           '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>'
           '<w:num w:numId="3"><w:abstractNumId w:val="2"/></w:num>')
    small = '<w:sz w:val="18"/>'
    body = p('Terms of use.') + p('Applicability', num='1') + p('Between the items.')
    body += p('Faculty', num='1', ilvl=1) + p('Between the items.') + p('Staff', num='1', ilvl=1) + p('Between the items.')
    body += p('Install', num='1', ilvl=2) + p('Between the lists.')
    body += p('Access', num='2', ilvl=1) + p('A note.') + p('Housing', num='2', ilvl=1) + p('Between the lists.')
    body += p('Declaration', num='3', rpr=small)
    make(out, body, num)


def suffixes(out):
    # What follows a number: a tab (Word's default), a space, nothing; and a numbered
    # heading with no hanging indent, whose tab goes to the first default stop.
    def lvl(k, t, suff, left, hang):
        return ('<w:lvl w:ilvl="%d"><w:start w:val="1"/><w:numFmt w:val="decimal"/>%s<w:lvlText w:val="%s"/>'
                '<w:pPr><w:ind w:left="%d" w:hanging="%d"/></w:pPr></w:lvl>' % (k, suff and '<w:suff w:val="%s"/>' % suff, t, left, hang))
    num = ('<w:abstractNum w:abstractNumId="0">' + lvl(0, '%1.', '', 720, 360) + lvl(1, '%1.%2', 'space', 1440, 360)
           + lvl(2, '%1.%2.%3', 'nothing', 2160, 360) + '</w:abstractNum>'
           '<w:abstractNum w:abstractNumId="1">' + lvl(0, '%1', 'tab', 0, 0) + '</w:abstractNum>'
           '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>')
    st = ('<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:pPr><w:keepNext/>'
          '<w:numPr><w:ilvl w:val="0"/><w:numId w:val="2"/></w:numPr><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/></w:rPr></w:style>')
    body = p('Introduction', 'Heading1') + p('The waters.') + p('Rivers', num='1') + p('Banks', num='1', ilvl=1) + p('Fords', num='1', ilvl=2)
    make(out, body, num, st)


def styles(out):
    # As pandoc writes a code listing: "Source Code" paragraphs that say nothing of shading,
    # borders or size, their runs in a character style with a fixed-pitch font.
    st = ('<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif"/><w:sz w:val="24"/>'
          '</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="0"/></w:pPr></w:pPrDefault></w:docDefaults>'
          '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
          '<w:style w:type="paragraph" w:customStyle="1" w:styleId="SourceCode"><w:name w:val="Source Code"/><w:basedOn w:val="Normal"/>'
          '<w:link w:val="VerbatimChar"/><w:pPr><w:wordWrap w:val="off"/></w:pPr></w:style>'
          '<w:style w:type="character" w:customStyle="1" w:styleId="VerbatimChar"><w:name w:val="Verbatim Char"/>'
          '<w:rPr><w:rFonts w:ascii="Liberation Mono" w:hAnsi="Liberation Mono"/><w:sz w:val="22"/></w:rPr></w:style>')
    def code(text):
        return ('<w:p><w:pPr><w:pStyle w:val="SourceCode"/></w:pPr><w:r><w:rPr><w:rStyle w:val="VerbatimChar"/></w:rPr>'
                '<w:t xml:space="preserve">%s</w:t></w:r></w:p>' % text)
    body = p('This is some code:') + code('readDocx :: ReaderOptions') + code('         -&gt; B.ByteString') + code('         -&gt; Pandoc')
    body += p('from the beginning of the docx reader.')
    make(out, body, styles=st)


def marks(out):
    # What the editor marks on screen: a reference manager's citation, a field, a footnote
    # and a comment.
    import json
    cite = json.dumps({'citationID': 'a1', 'properties': {'formattedCitation': '(Lovelace 1843)', 'plainCitation': '(Lovelace 1843)'},
                       'citationItems': [{'id': 1, 'itemData': {'id': 1, 'type': 'book', 'title': 'Sketch of the Analytical Engine',
                                                                  'author': [{'family': 'Lovelace', 'given': 'Ada'}], 'issued': {'date-parts': [['1843']]}}}],
                       'schema': 'https://github.com/citation-style-language/schema/raw/master/csl-citation.json'})
    def field(instr, shown):
        return ('<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> %s </w:instrText></w:r>'
                '<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>%s</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r>'
                % (instr.replace('&', '&amp;').replace('<', '&lt;').replace('"', '&quot;'), shown))
    def r(t): return '<w:r><w:t xml:space="preserve">%s</w:t></w:r>' % t
    body = ('<w:p>' + r('The engine was described early ') + field('ADDIN ZOTERO_ITEM CSL_CITATION ' + cite, '(Lovelace 1843)')
            + r(', and its notes ran long.') + '<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteReference w:id="1"/></w:r>'
            + r(' This page is page ') + field('PAGE', '1') + r('.') + '</w:p>')
    body += ('<w:p><w:commentRangeStart w:id="0"/>' + r('A stretch the reviewer remarked on.') + '<w:commentRangeEnd w:id="0"/>'
             '<w:r><w:commentReference w:id="0"/></w:r></w:p>')
    body += p(LOREM)
    notes = ('<?xml version="1.0" encoding="UTF-8"?><w:footnotes ' + W + '><w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>'
             '<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:footnote>'
             '<w:footnote w:id="1"><w:p><w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteRef/></w:r>'
             '<w:r><w:t xml:space="preserve"> Her notes are three times the length of the paper they annotate.</w:t></w:r></w:p></w:footnote></w:footnotes>')
    comments = ('<?xml version="1.0" encoding="UTF-8"?><w:comments ' + W + '><w:comment w:id="0" w:author="Reviewer" w:date="2026-01-01T00:00:00Z">'
                '<w:p><w:r><w:t>Check this.</w:t></w:r></w:p></w:comment></w:comments>')
    st = ('<w:style w:type="character" w:styleId="FootnoteReference"><w:name w:val="footnote reference"/><w:rPr><w:vertAlign w:val="superscript"/></w:rPr></w:style>')
    rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
    ctp = 'application/vnd.openxmlformats-officedocument.wordprocessingml.'
    make(out, body, styles=st, extra={
        'word/footnotes.xml': ('<Override PartName="/word/footnotes.xml" ContentType="' + ctp + 'footnotes+xml"/>',
                               '<Relationship Id="rFn" Type="' + rel + 'footnotes" Target="footnotes.xml"/>', notes),
        'word/comments.xml': ('<Override PartName="/word/comments.xml" ContentType="' + ctp + 'comments+xml"/>',
                              '<Relationship Id="rCm" Type="' + rel + 'comments" Target="comments.xml"/>', comments)})


def frames(out):
    # As LibreOffice writes its frames: a fixed box of 113 by 42 pt, no insets, behind the
    # text with text above and below it, filled and outlined, its text at the middle; the
    # VML fallback beside it. Then a VML-only box with a fill colour and a stroke.
    spPr = ('<wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1435100" cy="533400"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom>'
            '<a:solidFill><a:srgbClr val="FFE699"/></a:solidFill><a:ln w="25400"><a:solidFill><a:srgbClr val="1F4E79"/></a:solidFill></a:ln></wps:spPr>')
    text = '<w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:t>Buoy B-7</w:t></w:r></w:p>'
    graphic = ('<a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp><wps:cNvSpPr/>' + spPr
               + '<wps:txbx><w:txbxContent>' + text + '</w:txbxContent></wps:txbx>'
               '<wps:bodyPr lIns="0" tIns="0" rIns="0" bIns="0" anchor="ctr"><a:noAutofit/></wps:bodyPr></wps:wsp></a:graphicData>')
    drawing = anchor(graphic, 1435100, 533400, pos('H', 'column', 'posOffset', 914400), pos('V', 'paragraph', 'posOffset', 0),
                     wrap='<wp:wrapTopAndBottom/>', behind='1', name='Frame', n=1)
    fallback = ('<w:r><w:pict><v:rect style="position:absolute;margin-left:72pt;margin-top:0pt;width:113pt;height:42pt;z-index:-1" '
                'fillcolor="#FFE699" stroked="t"><v:stroke color="#1F4E79" weight="2pt"/><v:textbox inset="0,0,0,0"><w:txbxContent>' + text
                + '</w:txbxContent></v:textbox><w10:wrap type="topAndBottom"/></v:rect></w:pict></w:r>')
    alternate = ('<mc:AlternateContent><mc:Choice Requires="wps">' + drawing[len('<w:r>'):-len('</w:r>')] + '</mc:Choice><mc:Fallback>'
                 + fallback[len('<w:r>'):-len('</w:r>')] + '</mc:Fallback></mc:AlternateContent>')
    vml = ('<w:r><w:pict><v:rect style="position:absolute;margin-left:0;margin-top:0;width:150pt;height:36pt;z-index:5;'
           'mso-position-horizontal-relative:margin" fillcolor="#C6E0B4" strokecolor="#375623"><v:stroke weight="1.5pt"/>'
           '<v:textbox inset="4pt,4pt,4pt,4pt"><w:txbxContent><w:p><w:r><w:t>Tide table</w:t></w:r></w:p></w:txbxContent></v:textbox>'
           '<w10:wrap type="topAndBottom"/></v:rect></w:pict></w:r>')
    body = p('Harbour marks.')
    body += '<w:p><w:r>' + alternate + '</w:r><w:r><w:t xml:space="preserve">Below the frame.</w:t></w:r></w:p>'
    body += '<w:p>' + vml + '<w:r><w:t xml:space="preserve">Below the VML box.</w:t></w:r></w:p>'
    body += p(LOREM)
    make(out, body)


def languages(out):
    # A French document whose chapters are numbered in ordinal words: thirty in French, then
    # one in German and one in English text.
    lv = ('<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="ordinalText"/><w:lvlText w:val="%1 chapitre"/>'
          '<w:pPr><w:ind w:left="0" w:hanging="0"/></w:pPr></w:lvl>')
    item = ('<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="ordinalText"/><w:lvlText w:val="%1 :"/>'
            '<w:pPr><w:ind w:left="1440" w:hanging="1080"/></w:pPr></w:lvl>')
    num = ('<w:abstractNum w:abstractNumId="0">' + lv + '</w:abstractNum><w:abstractNum w:abstractNumId="1">' + item + '</w:abstractNum>'
           '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>')
    st = ('<w:docDefaults><w:rPrDefault><w:rPr><w:lang w:val="fr-FR"/></w:rPr></w:rPrDefault></w:docDefaults>'
          '<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:pPr><w:keepNext/>'
          '<w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/></w:rPr></w:style>')
    body = ''
    for k in range(1, 31):
        body += p('Les rivières, partie %d' % k, 'Heading1')
    body += p('Die Flüsse', 'Heading1', rpr='<w:lang w:val="de-DE"/>') + p('The rivers', 'Heading1', rpr='<w:lang w:val="en-US"/>')
    body += p('Une liste.') + p('le nord', num=2) + p('le sud', num=2)
    # A chapter in a table's cell counts on, its number written out in French.
    body += ('<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid><w:gridCol w:w="4000"/></w:tblGrid><w:tr><w:tc>'
             + p('Les lacs', 'Heading1') + '</w:tc></w:tr></w:tbl>') + p('Après le tableau.')
    make(out, body, num, st)


def outlines(out):
    # Pale pictures framed as Word frames them: a blue line 3 pt wide round one in a line of
    # text (its effect extent the line's outer half), a red one of 6 pt round a floating one.
    def picture(n, ln, cx=1079500, cy=809625):
        return ('<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr>'
                '<pic:cNvPr id="%d" name="p%d.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rIdPale"/>'
                '<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="%d" cy="%d"/>'
                '</a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom>%s</pic:spPr></pic:pic></a:graphicData>' % (n, n, cx, cy, ln))
    blue = '<a:ln w="38100"><a:solidFill><a:srgbClr val="1F4E79"/></a:solidFill></a:ln>'
    red = '<a:ln w="76200"><a:solidFill><a:srgbClr val="C00000"/></a:solidFill></a:ln>'
    inline = ('<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="1079500" cy="809625"/>'
              '<wp:effectExtent l="19050" t="19050" r="19050" b="19050"/><wp:docPr id="1" name="Picture 1"/>'
              '<a:graphic>' + picture(1, blue) + '</a:graphic></wp:inline></w:drawing></w:r>')
    floating = anchor(picture(2, red), 1079500, 809625, pos('H', 'column', 'posOffset', 2880000), pos('V', 'paragraph', 'posOffset', 0),
                      wrap='<wp:wrapTopAndBottom/>', name='Picture', n=2, effect=(38100, 38100, 38100, 38100))
    body = p('Framed pictures.')
    body += '<w:p><w:r><w:t xml:space="preserve">Before </w:t></w:r>' + inline + '<w:r><w:t xml:space="preserve">after the frame.</w:t></w:r></w:p>'
    body += '<w:p>' + floating + '<w:r><w:t xml:space="preserve">Below the red frame.</w:t></w:r></w:p>'
    make(out, body, extra=dict([('word/media/pale.png', (None, '<Relationship Id="rIdPale" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/pale.png"/>', png(40, 30, (230, 236, 244))))]))



def both_sides(out):
    # A tall picture centred in the column among justified paragraphs, text on both its sides
    # (Word's default wrap) down two paragraphs; one half a centimetre from the column's left
    # edge, too near it for text on its left.
    def picture(n, cy):
        return ('<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr>'
                '<pic:cNvPr id="%d" name="p%d.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rIdRed"/>'
                '<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1079500" cy="%d"/>'
                '</a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>' % (n, n, cy))
    centred = anchor(picture(1, 1619250), 1079500, 1619250, pos('H', 'column', 'align', 'center'), pos('V', 'paragraph', 'posOffset', 0),
                     name='Picture', n=1)
    near = anchor(picture(2, 809625), 1079500, 809625, pos('H', 'column', 'posOffset', 180000), pos('V', 'paragraph', 'posOffset', 0),
                  name='Picture', n=2)
    jc = '<w:pPr><w:jc w:val="both"/></w:pPr>'
    run = lambda t: '<w:r><w:t xml:space="preserve">%s</w:t></w:r>' % t
    body = p('Text on both sides of a picture.')
    body += '<w:p>' + jc + centred + run(LOREM) + '</w:p>'
    body += '<w:p>' + jc + run('Second paragraph. ' + LOREM) + '</w:p>'
    body += '<w:p>' + near + run(LOREM) + '</w:p>'
    make(out, body, extra=dict([('word/media/red.png', (None, '<Relationship Id="rIdRed" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/red.png"/>', png(40, 60, (200, 60, 50))))]))

def wide_labels(out):
    # Numbers wider than their hanging indent: the text goes on to the next default stop, or
    # to the item's own stop; a number that fits stays at the indent, one followed by a space
    # keeps its space; a heading's "Chapter 1" past the first default stop goes to the second.
    def lvl(k, t, left, hang, suff='', rpr=''):
        return ('<w:lvl w:ilvl="%d"><w:start w:val="1"/><w:numFmt w:val="decimal"/>%s<w:lvlText w:val="%s"/>'
                '<w:pPr><w:ind w:left="%d" w:hanging="%d"/></w:pPr>%s</w:lvl>' % (k, suff and '<w:suff w:val="%s"/>' % suff, t, left, hang, rpr and '<w:rPr>' + rpr + '</w:rPr>'))
    num = ('<w:abstractNum w:abstractNumId="0">' + lvl(0, 'Article %1.', 720, 360) + '</w:abstractNum>'
           '<w:abstractNum w:abstractNumId="1">' + lvl(0, 'Chapter %1', 0, 0) + '</w:abstractNum>'
           '<w:abstractNum w:abstractNumId="2">' + lvl(0, '%1.', 720, 360) + '</w:abstractNum>'
           '<w:abstractNum w:abstractNumId="3">' + lvl(0, 'Rule %1', 720, 360, 'space') + '</w:abstractNum>'
           '<w:abstractNum w:abstractNumId="4">' + lvl(0, 'Clause %1', 1440, 720, '', '<w:sz w:val="28"/>') + '</w:abstractNum>'
           + ''.join('<w:num w:numId="%d"><w:abstractNumId w:val="%d"/></w:num>' % (k + 1, k) for k in range(5)))
    st = ('<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:pPr><w:keepNext/>'
          '<w:numPr><w:ilvl w:val="0"/><w:numId w:val="2"/></w:numPr><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/></w:rPr></w:style>')
    own = ('<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr><w:tabs><w:tab w:val="left" w:pos="2160"/></w:tabs></w:pPr>'
           '<w:r><w:t>Landing at the own stop</w:t></w:r></w:p>')
    body = (p('Harbour rules', 'Heading1') + p('The rules of the harbour.') + p('Mooring', num='1') + p('Anchoring', num='1') + own
            + p('Between the lists.') + p('Fenders', num='3') + p('Between the lists.') + p('Ropes', num='4') + p('Between the lists.')
            + p('Buoys', num='5'))
    make(out, body, num, st)

def alone(out):
    # Paragraphs that hold nothing but a floating picture, each with a mark of 24 pt and 6 pt
    # after it, beside an empty paragraph of the same mark: Word gives each the empty one's line.
    def picture(n):
        return ('<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr>'
                '<pic:cNvPr id="%d" name="p%d.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rIdRed"/>'
                '<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="457200"/>'
                '</a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>' % (n, n))
    ppr = '<w:pPr><w:spacing w:after="120"/><w:rPr><w:sz w:val="48"/></w:rPr></w:pPr>'
    wraps = {'square': '<wp:wrapSquare wrapText="bothSides"/>',
             'tight': '<wp:wrapTight wrapText="bothSides"><wp:wrapPolygon edited="0"><wp:start x="0" y="0"/><wp:lineTo x="0" y="21600"/>'
                      '<wp:lineTo x="21600" y="21600"/><wp:lineTo x="21600" y="0"/><wp:lineTo x="0" y="0"/></wp:wrapPolygon></wp:wrapTight>'}
    body = p('Before the empty line.') + '<w:p>' + ppr + '</w:p>' + p('After the empty line.')
    for n, (kind, wrap) in enumerate(wraps.items(), 1):
        picture_run = anchor(picture(n), 914400, 457200, pos('H', 'column', 'align', 'right'), pos('V', 'paragraph', 'posOffset', 0),
                             wrap=wrap, name='Picture', n=n).replace('<w:r>', '<w:r><w:rPr><w:sz w:val="48"/></w:rPr>', 1)
        body += '<w:p>' + ppr + picture_run + '</w:p>' + p('After the %s picture.' % kind)
    make(out, body, extra=dict([('word/media/red.png', (None, '<Relationship Id="rIdRed" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/red.png"/>', png(40, 20, (200, 60, 50))))]))

def header_rows(out):
    # A header row repeated on each page with its cells' own green shading and white text, and
    # a table style whose first row is dark blue with white bold text and whose odd rows are
    # banded, used once with the first row and banding on and once with both off.
    def cell(text, shd='', rpr=''):
        return ('<w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/>%s</w:tcPr><w:p><w:r><w:rPr>%s</w:rPr><w:t>%s</w:t></w:r></w:p></w:tc>'
                % (shd and '<w:shd w:val="clear" w:color="auto" w:fill="%s"/>' % shd, rpr, text))
    white = '<w:b/><w:color w:val="FFFFFF"/>'
    grid = '<w:tblGrid><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/></w:tblGrid>'
    direct = ('<w:tbl><w:tblPr><w:tblW w:w="6000" w:type="dxa"/></w:tblPr>' + grid
              + '<w:tr><w:trPr><w:tblHeader/></w:trPr>' + cell('Version', '8BC34A', white) + cell('Author', '8BC34A', white) + '</w:tr>'
              + '<w:tr>' + cell('1.0') + cell('Ana') + '</w:tr><w:tr>' + cell('1.1', 'F1F8E9') + cell('Ben', 'F1F8E9') + '</w:tr></w:tbl>')
    def styled(look, first, names):
        return ('<w:tbl><w:tblPr><w:tblStyle w:val="Harbour"/><w:tblW w:w="6000" w:type="dxa"/><w:tblLook w:val="%s" w:firstRow="%s" w:lastRow="0" '
                'w:firstColumn="0" w:lastColumn="0" w:noHBand="%s" w:noVBand="1"/></w:tblPr>' % (look, first, '0' if first == '1' else '1') + grid
                + '<w:tr><w:trPr><w:tblHeader/></w:trPr>' + cell(names[0]) + cell('Berth') + '</w:tr>'
                + ''.join('<w:tr>' + cell(n) + cell(str(k)) + '</w:tr>' for k, n in enumerate(names[1:], 1)) + '</w:tbl>')
    st = ('<w:style w:type="table" w:styleId="Harbour"><w:name w:val="Harbour"/><w:tblPr><w:tblStyleRowBandSize w:val="1"/>'
          '<w:tblBorders><w:top w:val="single" w:sz="4" w:color="1F3864"/><w:bottom w:val="single" w:sz="4" w:color="1F3864"/></w:tblBorders></w:tblPr>'
          '<w:tblStylePr w:type="firstRow"><w:rPr><w:b/><w:color w:val="FFFFFF"/></w:rPr><w:tcPr><w:shd w:val="clear" w:color="auto" w:fill="1F3864"/></w:tcPr></w:tblStylePr>'
          '<w:tblStylePr w:type="band1Horz"><w:tcPr><w:shd w:val="clear" w:color="auto" w:fill="D9E2F3"/></w:tcPr></w:tblStylePr></w:style>')
    body = (p('Revision history') + direct + p('Boats with the style.') + styled('0420', '1', ['Boat', 'Gull', 'Tern', 'Auk'])
            + p('The style without its first row and bands.') + styled('0600', '0', ['Ship', 'Erne', 'Skua']))
    make(out, body, None, st)


if __name__ == '__main__':
    {'suffixes': suffixes, 'headings': headings, 'lists': lists, 'fonts': fonts, 'boxes': boxes, 'floating': floating, 'labels': labels, 'styles': styles, 'marks': marks, 'frames': frames, 'languages': languages, 'effects': effects, 'inline_effects': inline_effects, 'outlines': outlines, 'both_sides': both_sides, 'wide_labels': wide_labels, 'header_rows': header_rows, 'alone': alone}[sys.argv[1]](sys.argv[2])
