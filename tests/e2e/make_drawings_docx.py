#!/usr/bin/env python3
"""Writes a small Word file with drawings: make_drawings_docx.py OUT.docx

A sentence with a picture inside it, a picture floating on the right with square wrap
(and anchor values Word keeps: relativeHeight 251659264), a text box anchored above
and below its paragraph, an ellipse shape floating in front of the text, a dashed line
with arrow heads and a VML line with arrow heads in one sentence, a cropped picture, and
body text around them. Standard library only."""
import struct
import sys
import zipfile
import zlib


def png(width, height, rgb):
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


NS = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture" '
      'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" '
      'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" '
      'xmlns:v="urn:schemas-microsoft-com:vml"')

WORDS = ("The harbour survey counted every boat that came in during the spring, and the numbers were "
         "higher than in any year before. Fishermen said the new quay gave them more room to land their "
         "catch, and the market hall stayed open later on busy days. ")


def run(text):
    return '<w:r><w:t xml:space="preserve">%s</w:t></w:r>' % text


def graphic(rid, cx, cy, n, crop=""):
    return ('<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic>'
            '<pic:nvPicPr><pic:cNvPr id="%d" name="p%d"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>'
            '<a:blip r:embed="%s"/>%s<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm>'
            '<a:off x="0" y="0"/><a:ext cx="%d" cy="%d"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom>'
            '</pic:spPr></pic:pic></a:graphicData></a:graphic>' % (n, n, rid, crop, cx, cy))


def inline(rid, cx, cy, n, descr, crop=""):
    return ('<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="%d" cy="%d"/>'
            '<wp:docPr id="%d" name="Picture %d" descr="%s"/>%s</wp:inline></w:drawing></w:r>'
            % (cx, cy, n, n, descr, graphic(rid, cx, cy, n, crop)))


def anchor(inner, cx, cy, n, wrap, h, v, behind="0", rel_height="251659264"):
    return ('<wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" relativeHeight="%s" '
            'behindDoc="%s" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>%s%s'
            '<wp:extent cx="%d" cy="%d"/><wp:effectExtent l="0" t="0" r="0" b="0"/>%s<wp:docPr id="%d" name="D%d"/>'
            '<wp:cNvGraphicFramePr/>%s</wp:anchor>' % (rel_height, behind, h, v, cx, cy, wrap, n, n, inner))


def main(out):
    right = '<wp:positionH relativeFrom="column"><wp:align>right</wp:align></wp:positionH>'
    para = '<wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV>'
    floating = ('<w:r><w:drawing>%s</w:drawing></w:r>'
                % anchor(graphic("rIdP1", 1714500, 1143000, 2), 1714500, 1143000, 2,
                         '<wp:wrapSquare wrapText="bothSides"/>', right, para))
    box = ('<w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing>%s</w:drawing></mc:Choice></mc:AlternateContent></w:r>'
           % anchor('<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">'
                    '<wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="2743200" cy="571500"/></a:xfrm>'
                    '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></wps:spPr><wps:txbx><w:txbxContent><w:p>'
                    + run("Boxed note: landings rose by a third.") +
                    '</w:p></w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic>',
                    2743200, 571500, 3, '<wp:wrapTopAndBottom/>',
                    '<wp:positionH relativeFrom="column"><wp:align>center</wp:align></wp:positionH>', para))
    shape = ('<w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing>%s</w:drawing></mc:Choice></mc:AlternateContent></w:r>'
             % anchor('<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">'
                      '<wps:wsp><wps:cNvSpPr/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1143000" cy="762000"/></a:xfrm>'
                      '<a:prstGeom prst="ellipse"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val="4472C4"/></a:solidFill>'
                      '<a:ln w="19050"><a:solidFill><a:srgbClr val="1F3864"/></a:solidFill></a:ln></wps:spPr><wps:bodyPr/></wps:wsp>'
                      '</a:graphicData></a:graphic>', 1143000, 762000, 4, '<wp:wrapNone/>',
                      '<wp:positionH relativeFrom="column"><wp:posOffset>152400</wp:posOffset></wp:positionH>', para,
                      rel_height="251660288"))
    arrow = ('<w:r><w:drawing><wp:inline><wp:extent cx="1905000" cy="381000"/><wp:docPr id="6" name="Route"/>'
             '<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">'
             '<wps:wsp><wps:cNvCnPr/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1905000" cy="381000"/></a:xfrm>'
             '<a:prstGeom prst="line"><a:avLst/></a:prstGeom><a:ln w="28575"><a:solidFill><a:schemeClr val="accent2">'
             '<a:lumMod val="75000"/></a:schemeClr></a:solidFill><a:prstDash val="dash"/><a:headEnd type="oval"/>'
             '<a:tailEnd type="triangle" w="lg" len="lg"/></a:ln></wps:spPr><wps:bodyPr/></wps:wsp>'
             '</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>')
    vml_arrow = ('<w:r><w:pict><v:line from="0,0" to="150pt,30pt" strokecolor="#c00000" strokeweight="2pt">'
                 '<v:stroke startarrow="diamond" endarrow="classic"/></v:line></w:pict></w:r>')
    body = "".join([
        '<w:p><w:pPr><w:pStyle w:val="Title"/></w:pPr>' + run("Harbour report") + '</w:p>',
        '<w:p>' + floating + run(WORDS * 3) + '</w:p>',
        '<w:p>' + run("A small flag ") + inline("rIdP2", 285750, 190500, 1, "Flag") + run(" stands inside this sentence.") + '</w:p>',
        '<w:p>' + run(WORDS) + box + '</w:p>',
        '<w:p>' + shape + run(WORDS * 2) + '</w:p>',
        '<w:p>' + run("Routes: ") + arrow + run(" and ") + vml_arrow + '</w:p>',
        '<w:p>' + inline("rIdP3", 1905000, 952500, 5, "Cropped",
                         '<a:srcRect l="10000" t="0" r="10000" b="0"/>') + '</w:p>',
        '<w:p>' + run(WORDS) + '</w:p>',
    ])
    document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document %s><w:body>%s'
                '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
                'w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>' % (NS, body))
    image = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"
    rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rIdP1" Type="%s" Target="media/boats.png"/>'
            '<Relationship Id="rIdP2" Type="%s" Target="media/flag.png"/>'
            '<Relationship Id="rIdP3" Type="%s" Target="media/quay.png"/></Relationships>' % (image, image, image))
    types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>'
             '<Override PartName="/word/document.xml" '
             'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
    root = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
            'Target="word/document.xml"/></Relationships>')
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", types)
        z.writestr("_rels/.rels", root)
        z.writestr("word/document.xml", document)
        z.writestr("word/_rels/document.xml.rels", rels)
        z.writestr("word/media/boats.png", png(180, 120, (46, 139, 87)))
        z.writestr("word/media/flag.png", png(30, 20, (200, 40, 40)))
        z.writestr("word/media/quay.png", png(200, 100, (230, 160, 30)))


if __name__ == "__main__":
    main(sys.argv[1])
