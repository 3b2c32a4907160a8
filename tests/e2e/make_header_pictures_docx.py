#!/usr/bin/env python3
"""Writes a small Word file whose header and footer hold shapes: make_header_pictures_docx.py OUT.docx

The header: a rectangle filled with a picture stretched over it (DrawingML, with an outline),
a rounded rectangle tiled with a small picture, a shape with a two-stop gradient, and a VML
rectangle whose fill is a picture framed in it, and a logo floating at the right of the column. The footer: a DrawingML shape filled with a
picture that holds text ("Seal of the Trust"). Each picture is a part of its own under
word/media, named by the header's and footer's own relationships. Standard library only."""
import struct
import sys
import zipfile
import zlib


def png(width, height, pixel):
    raw = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


# Four upright bands, red, green, blue, gold: a stretched picture shows each once.
BANDS = png(40, 10, lambda x, y: [(200, 40, 40), (40, 160, 60), (40, 70, 200), (230, 180, 30)][x // 10])
# A 2 x 2 checker of teal and white: a tiled picture repeats it.
CHECKER = png(8, 8, lambda x, y: (20, 130, 140) if (x < 4) == (y < 4) else (255, 255, 255))
# A sunset: orange above, purple below, for the VML frame and the footer's seal.
SUNSET = png(20, 20, lambda x, y: (240, 140, 40) if y < 10 else (110, 50, 140))

NS = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture" '
      'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" '
      'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" '
      'xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office"')

EMU = 9525  # per CSS pixel


def run(text):
    return '<w:r><w:t xml:space="preserve">%s</w:t></w:r>' % text


def shape(n, w, h, geometry, fill, line, text=""):
    body = ""
    if text:
        body = ('<wps:txbx><w:txbxContent><w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:rPr><w:b/>'
                '<w:color w:val="FFFFFF"/></w:rPr><w:t>%s</w:t></w:r></w:p></w:txbxContent></wps:txbx>' % text)
    return ('<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="%d" cy="%d"/>'
            '<wp:docPr id="%d" name="Shape %d"/><a:graphic>'
            '<a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp>'
            '<wps:cNvSpPr/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="%d" cy="%d"/></a:xfrm>'
            '<a:prstGeom prst="%s"><a:avLst/></a:prstGeom>%s%s</wps:spPr>%s<wps:bodyPr anchor="ctr"/></wps:wsp>'
            '</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>'
            % (w * EMU, h * EMU, n, n, w * EMU, h * EMU, geometry, fill, line, body))


def outline(colour, px):
    return '<a:ln w="%d"><a:solidFill><a:srgbClr val="%s"/></a:solidFill></a:ln>' % (px * EMU, colour)


def main(out):
    stretched = shape(1, 160, 40, "rect",
                      '<a:blipFill><a:blip r:embed="rIdBands"/><a:stretch><a:fillRect/></a:stretch></a:blipFill>',
                      outline("1F3864", 2))
    tiled = shape(2, 80, 40, "roundRect",
                  '<a:blipFill><a:blip r:embed="rIdChecker"/><a:tile tx="0" ty="0" sx="100000" sy="100000" '
                  'flip="none" algn="tl"/></a:blipFill>', outline("145A60", 1))
    gradient = shape(3, 80, 40, "ellipse",
                     '<a:gradFill><a:gsLst><a:gs pos="0"><a:srgbClr val="FFE699"/></a:gs><a:gs pos="100000">'
                     '<a:srgbClr val="C55A11"/></a:gs></a:gsLst><a:lin ang="0" scaled="0"/></a:gradFill>', "")
    framed = ('<w:r><w:pict><v:rect id="Frame1" style="width:60pt;height:30pt" strokecolor="#7030a0" '
              'strokeweight="1.5pt"><v:fill r:id="rIdSunset" o:title="sunset" type="frame"/></v:rect></w:pict></w:r>')
    # A logo floating at the right of the column, level with the header's line.
    logo = ('<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" '
            'relativeHeight="251663360" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>'
            '<wp:positionH relativeFrom="column"><wp:posOffset>%d</wp:posOffset></wp:positionH>'
            '<wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV>'
            '<wp:extent cx="%d" cy="%d"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapNone/>'
            '<wp:docPr id="9" name="Logo" descr="Trust logo"/><a:graphic>'
            '<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr>'
            '<pic:cNvPr id="9" name="logo.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rIdLogo"/>'
            '<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="%d" cy="%d"/>'
            '</a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>'
            '</wp:anchor></w:drawing></w:r>' % (540 * EMU, 60 * EMU, 40 * EMU, 60 * EMU, 40 * EMU))
    header = ('<w:hdr %s><w:p>%s%s%s%s%s%s%s%s%s</w:p></w:hdr>'
              % (NS, stretched, run(" "), tiled, run(" "), gradient, run(" "), framed, run("  Harbour Trust"), logo))
    seal = shape(4, 140, 40, "rect",
                 '<a:blipFill><a:blip r:embed="rIdSeal"/><a:stretch><a:fillRect/></a:stretch></a:blipFill>', "",
                 "Seal of the Trust")
    footer = '<w:ftr %s><w:p>%s%s</w:p></w:ftr>' % (NS, seal, run("  Footer words"))
    words = ("The harbour survey counted every boat that came in during the spring, and the numbers were "
             "higher than in any year before. ")
    body = "".join('<w:p>%s</w:p>' % run(words * 3) for _ in range(4))
    document = ('<w:document %s><w:body><w:p>%s</w:p>%s<w:sectPr><w:headerReference w:type="default" r:id="rIdH"/>'
                '<w:footerReference w:type="default" r:id="rIdF"/><w:pgSz w:w="11906" w:h="16838"/>'
                '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" '
                'w:gutter="0"/></w:sectPr></w:body></w:document>' % (NS, run("Harbour report"), body))
    image = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"
    rels = lambda items: ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships '
                          'xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>'
                          % "".join('<Relationship Id="%s" Type="%s" Target="%s"/>' % i for i in items))
    types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types '
             'xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>'
             '<Override PartName="/word/document.xml" '
             'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
             '<Override PartName="/word/header1.xml" '
             'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>'
             '<Override PartName="/word/footer1.xml" '
             'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"/></Types>')
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", types)
        z.writestr("_rels/.rels", rels([("rId1", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                                         "officeDocument", "word/document.xml")]))
        z.writestr("word/document.xml", document)
        z.writestr("word/_rels/document.xml.rels", rels([
            ("rIdH", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header", "header1.xml"),
            ("rIdF", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer", "footer1.xml")]))
        z.writestr("word/header1.xml", header)
        z.writestr("word/_rels/header1.xml.rels", rels([
            ("rIdBands", image, "media/bands.png"), ("rIdChecker", image, "media/checker.png"),
            ("rIdSunset", image, "media/sunset.png"), ("rIdLogo", image, "media/logo.png")]))
        z.writestr("word/footer1.xml", footer)
        z.writestr("word/_rels/footer1.xml.rels", rels([("rIdSeal", image, "media/seal.png")]))
        z.writestr("word/media/bands.png", BANDS)
        z.writestr("word/media/checker.png", CHECKER)
        z.writestr("word/media/sunset.png", SUNSET)
        z.writestr("word/media/seal.png", SUNSET)
        z.writestr("word/media/logo.png", CHECKER)


if __name__ == "__main__":
    main(sys.argv[1])
