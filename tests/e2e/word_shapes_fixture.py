#!/usr/bin/env python3
"""Word files with shapes as other writers make them: word_shapes_fixture.py KIND OUT.docx
(KIND: lo_box, pct_cover, captions, level_sizes, side_by_side)."""
import os
import sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import word_look_fixture  # noqa: E402
from word_look_fixture import make, p, png, LOREM  # noqa: E402

WP14 = ('xmlns:wp14="http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing" '
        'xmlns:wpg="http://schemas.microsoft.com/office/word/2010/wordprocessingGroup"')
word_look_fixture.W += ' ' + WP14 + ' mc:Ignorable="wp14"'
WPS_URI = 'http://schemas.microsoft.com/office/word/2010/wordprocessingShape'


def txbx(text, rpr=''):
    return ('<w:txbxContent><w:p><w:pPr><w:spacing w:before="0" w:after="0"/></w:pPr><w:r><w:rPr>%s</w:rPr>'
            '<w:t xml:space="preserve">%s</w:t></w:r></w:p></w:txbxContent>' % (rpr, text))


def lo_box(out):
    # As LibreOffice writes a frame of fixed size: behind the text, text above and below it,
    # filled yellow with a brown outline, no insets, and a VML fallback of the same.
    choice = ('<w:drawing><wp:anchor behindDoc="1" distT="0" distB="0" distL="0" distR="0" simplePos="0" locked="0" '
              'layoutInCell="0" allowOverlap="1" relativeHeight="2"><wp:simplePos x="0" y="0"/>'
              '<wp:positionH relativeFrom="column"><wp:posOffset>1828800</wp:posOffset></wp:positionH>'
              '<wp:positionV relativeFrom="paragraph"><wp:posOffset>63500</wp:posOffset></wp:positionV>'
              '<wp:extent cx="1435100" cy="533400"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapTopAndBottom/>'
              '<wp:docPr id="1" name="Frame1"/><wp:cNvGraphicFramePr/><a:graphic><a:graphicData uri="' + WPS_URI + '">'
              '<wps:wsp><wps:cNvSpPr/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1435100" cy="533400"/></a:xfrm>'
              '<a:prstGeom prst="rect"/><a:solidFill><a:srgbClr val="FFFF00"/></a:solidFill>'
              '<a:ln w="12700"><a:solidFill><a:srgbClr val="996633"/></a:solidFill></a:ln></wps:spPr>'
              '<wps:txbx>' + txbx('Buoy B-7') + '</wps:txbx>'
              '<wps:bodyPr lIns="0" tIns="0" rIns="0" bIns="0" anchor="t"><a:noAutofit/></wps:bodyPr></wps:wsp>'
              '</a:graphicData></a:graphic></wp:anchor></w:drawing>')
    fallback = ('<w:pict><v:rect style="position:absolute;margin-left:144pt;margin-top:5pt;width:113pt;height:42pt;'
                'mso-wrap-distance-left:0pt;mso-wrap-distance-right:0pt;mso-wrap-distance-top:0pt;mso-wrap-distance-bottom:0pt;'
                'mso-position-horizontal-relative:text;mso-position-vertical-relative:text;z-index:-1" fillcolor="yellow" '
                'strokecolor="#996633" strokeweight="1pt"><v:textbox inset="0,0,0,0"><w:txbxContent>'
                '<w:p><w:r><w:t>Buoy B-7</w:t></w:r></w:p></w:txbxContent></v:textbox><w10:wrap type="topAndBottom"/></v:rect></w:pict>')
    box = '<w:r><mc:AlternateContent><mc:Choice Requires="wps">' + choice + '</mc:Choice><mc:Fallback>' + fallback + '</mc:Fallback></mc:AlternateContent></w:r>'
    body = p('The harbour chart marks each buoy.')
    body += '<w:p>' + box + '<w:r><w:t xml:space="preserve">Below the buoy\'s label.</w:t></w:r></w:p>'
    body += p(LOREM)
    make(out, body)


def pct_anchor(n, name, inner, cx, cy, h, v, size_h, size_v, behind='1', wrap='<wp:wrapNone/>'):
    # As Word writes a cover template's shapes: placed and sized in thousandths of a percent of
    # the page or margins (wp14), the absolute offset and extent beside them for older readers.
    def axis(tag, rel, pct, emu):
        return ('<wp:position%s relativeFrom="%s"><mc:AlternateContent><mc:Choice Requires="wp14">'
                '<wp14:pctPos%sOffset>%d</wp14:pctPos%sOffset></mc:Choice><mc:Fallback><wp:posOffset>%d</wp:posOffset>'
                '</mc:Fallback></mc:AlternateContent></wp:position%s>' % (tag, rel, tag, pct, tag, emu, tag))
    return ('<w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" relativeHeight="%d" '
            'behindDoc="%s" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>%s%s'
            '<wp:extent cx="%d" cy="%d"/><wp:effectExtent l="0" t="0" r="0" b="0"/>%s<wp:docPr id="%d" name="%s"/>'
            '<wp:cNvGraphicFramePr/><a:graphic><a:graphicData uri="%s">%s</a:graphicData></a:graphic>'
            '<wp14:sizeRelH relativeFrom="%s"><wp14:pctWidth>%d</wp14:pctWidth></wp14:sizeRelH>'
            '<wp14:sizeRelV relativeFrom="%s"><wp14:pctHeight>%d</wp14:pctHeight></wp14:sizeRelV></wp:anchor></w:drawing>'
            % (251658240 + n, behind, axis('H', h[0], h[1], h[2]), axis('V', v[0], v[1], v[2]), cx, cy, wrap, n, name, WPS_URI, inner,
               size_h[0], size_h[1], size_v[0], size_v[1]))


def wsp(fill, text, rpr, ins=(91440, 45720, 91440, 45720)):
    sppr = '<a:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom>'
    sppr += ('<a:solidFill><a:srgbClr val="%s"/></a:solidFill>' % fill if fill else '<a:noFill/>') + '<a:ln><a:noFill/></a:ln>'
    return ('<wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr>' + sppr + '</wps:spPr>'
            + ('<wps:txbx>' + txbx(text, rpr) + '</wps:txbx>' if text else '')
            + '<wps:bodyPr rot="0" vert="horz" wrap="square" lIns="%d" tIns="%d" rIns="%d" bIns="%d" anchor="t" anchorCtr="0">'
              '<a:noAutofit/></wps:bodyPr></wps:wsp>' % ins)


def pct_cover(out):
    # A cover: a blue panel the page's width and 40% of its height at the page's top, behind the
    # text; the title on it in white, 80% of the margins wide, a fifth of the way down the page.
    # The extents Word writes beside them are stale, as a template's are.
    panel = pct_anchor(1, 'Panel', wsp('1F4E79', '', ''), 914400, 914400, ('page', 0, 0), ('page', 0, 0),
                       ('page', 100000), ('page', 40000))
    title = pct_anchor(2, 'Title', wsp('', 'Harbour Guide', '<w:color w:val="FFFFFF"/><w:sz w:val="56"/>'), 914400, 457200,
                       ('margin', 10000, 0), ('page', 20000, 0), ('margin', 80000), ('page', 8000), behind='0')
    fallback = '<w:pict><v:rect style="position:absolute;width:72pt;height:72pt;z-index:-1" fillcolor="#1f4e79" stroked="f"/></w:pict>'
    def alt(choice):
        return '<w:r><mc:AlternateContent><mc:Choice Requires="wps">' + choice + '</mc:Choice><mc:Fallback>' + fallback + '</mc:Fallback></mc:AlternateContent></w:r>'
    body = '<w:p>' + alt(panel) + alt(title) + '</w:p>'
    body += '<w:p><w:r><w:br w:type="page"/></w:r></w:p>'
    body += p('Introduction to the harbour.') + p(LOREM)
    make(out, body)


def pic_anchor(n, rid, cx, cy, h_off, v_off, wrap):
    return ('<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" relativeHeight="%d" '
            'behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>'
            '<wp:positionH relativeFrom="column"><wp:posOffset>%d</wp:posOffset></wp:positionH>'
            '<wp:positionV relativeFrom="paragraph"><wp:posOffset>%d</wp:posOffset></wp:positionV>'
            '<wp:extent cx="%d" cy="%d"/><wp:effectExtent l="0" t="0" r="0" b="0"/>%s<wp:docPr id="%d" name="Picture %d"/>'
            '<wp:cNvGraphicFramePr/><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">'
            '<pic:pic><pic:nvPicPr><pic:cNvPr id="%d" name="map.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>'
            '<a:blip r:embed="%s"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/>'
            '<a:ext cx="%d" cy="%d"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>'
            '</a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>'
            % (251658240 + n, h_off, v_off, cx, cy, wrap, n, n, n, rid, cx, cy))


def caption_box(n, text, cx, cy, v_off, fit):
    # A caption in a text box under its picture, as a thesis template writes one: the box
    # grows to fit its text (spAutoFit), or is written almost without height, which Word grows.
    return ('<w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing><wp:anchor distT="0" distB="0" distL="114300" '
            'distR="114300" simplePos="0" relativeHeight="%d" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">'
            '<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column"><wp:posOffset>0</wp:posOffset></wp:positionH>'
            '<wp:positionV relativeFrom="paragraph"><wp:posOffset>%d</wp:posOffset></wp:positionV><wp:extent cx="%d" cy="%d"/>'
            '<wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapTopAndBottom/><wp:docPr id="%d" name="Text Box %d"/>'
            '<wp:cNvGraphicFramePr/><a:graphic><a:graphicData uri="%s"><wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr>'
            '<a:xfrm><a:off x="0" y="0"/><a:ext cx="%d" cy="%d"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom>'
            '<a:solidFill><a:prstClr val="white"/></a:solidFill><a:ln><a:noFill/></a:ln></wps:spPr><wps:txbx><w:txbxContent>'
            '<w:p><w:pPr><w:pStyle w:val="Caption"/></w:pPr><w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p></w:txbxContent>'
            '</wps:txbx><wps:bodyPr rot="0" vert="horz" wrap="square" lIns="0" tIns="0" rIns="0" bIns="0" anchor="t" anchorCtr="0">%s'
            '</wps:bodyPr></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict>'
            '<v:shape type="#_x0000_t202" style="position:absolute;width:%dpt;height:1pt" stroked="f"><v:textbox inset="0,0,0,0"'
            ' style="mso-fit-shape-to-text:t"><w:txbxContent><w:p><w:r><w:t>%s</w:t></w:r></w:p></w:txbxContent></v:textbox>'
            '<w10:wrap type="topAndBottom"/></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>'
            % (251658300 + n, v_off, cx, cy, 100 + n, n, WPS_URI, cx, cy, text, fit, cx // 12700, text))


def captions(out):
    # Two figures, each a picture with its caption below it in a text box of its own, both
    # anchored to the paragraph before the text they stand above; then a picture as wide as
    # the column, wrapped tight, which leaves no room beside it.
    width = 5760720  # the column of an A4 page with inch margins
    pic = png(40, 20, (70, 110, 160))
    styles = ('<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:pPr><w:spacing w:after="160"/></w:pPr>'
              '<w:rPr><w:sz w:val="22"/></w:rPr></w:style><w:style w:type="paragraph" w:styleId="Caption"><w:name w:val="caption"/>'
              '<w:basedOn w:val="Normal"/><w:pPr><w:spacing w:after="200"/></w:pPr><w:rPr><w:i/><w:sz w:val="18"/></w:rPr></w:style>')
    body = p('Figures of the harbour.')
    body += ('<w:p>' + pic_anchor(1, 'rP', 2880000, 1440000, 0, 0, '<wp:wrapTopAndBottom/>')
             + caption_box(1, 'Abb. 1: The harbour from the north', 2880000, 266700, 1476000, '<a:spAutoFit/>')
             + '<w:r><w:t xml:space="preserve">First text under the first figure. ' + LOREM + '</w:t></w:r></w:p>')
    body += ('<w:p>' + pic_anchor(2, 'rP', 2880000, 1440000, 0, 0, '<wp:wrapTopAndBottom/>')
             + caption_box(2, 'Abb. 2: The harbour from the south', 2880000, 12700, 1476000, '<a:noAutofit/>')
             + '<w:r><w:t xml:space="preserve">Second text under the second figure. ' + LOREM + '</w:t></w:r></w:p>')
    body += ('<w:p>' + pic_anchor(3, 'rP', width, 1800000, 0, 0,
             '<wp:wrapTight wrapText="bothSides"><wp:wrapPolygon edited="0"><wp:start x="0" y="0"/><wp:lineTo x="0" y="21600"/>'
             '<wp:lineTo x="21600" y="21600"/><wp:lineTo x="21600" y="0"/><wp:lineTo x="0" y="0"/></wp:wrapPolygon></wp:wrapTight>')
             + '<w:r><w:t xml:space="preserve">Third text beside the wide picture. ' + LOREM + '</w:t></w:r></w:p>')
    body += p('The end of the figures.')
    extra = {'word/media/map.png': ('', '<Relationship Id="rP" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/map.png"/>', pic)}
    make(out, body, styles=styles, extra=extra)


def level_sizes(out):
    # A list whose levels give their numbers a size of their own (w:sz in the level's w:rPr):
    # 8 pt numbers at level 0, 14 pt at level 1; the items' text is 11 pt; a third level says
    # no size, so its number takes the item's.
    def lvl(k, fmt, text, rpr):
        return ('<w:lvl w:ilvl="%d"><w:start w:val="1"/><w:numFmt w:val="%s"/><w:lvlText w:val="%s"/><w:lvlJc w:val="left"/>'
                '<w:pPr><w:ind w:left="%d" w:hanging="360"/></w:pPr><w:rPr>%s</w:rPr></w:lvl>' % (k, fmt, text, 720 * (k + 1), rpr))
    num = ('<w:abstractNum w:abstractNumId="0"><w:multiLevelType w:val="multilevel"/>'
           + lvl(0, 'decimal', '%1.', '<w:sz w:val="16"/><w:szCs w:val="16"/>')
           + lvl(1, 'lowerLetter', '%2)', '<w:b/><w:sz w:val="28"/>')
           + lvl(2, 'lowerRoman', '%3.', '<w:i/>')
           + '</w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>')
    rpr = '<w:sz w:val="22"/>'
    body = p('Rules of the harbour.', rpr=rpr)
    body += p('Mooring', num='1', rpr=rpr) + p('Ropes', num='1', ilvl=1, rpr=rpr) + p('Knots', num='1', ilvl=2, rpr=rpr)
    body += p('Anchoring', num='1', rpr=rpr)
    make(out, body, num)


def shot_group(n, h_off, label, cx=1737360, cy=1116000, lcy=300000):
    # A screenshot and its blue label grouped, as a manual's writer groups them in Word.
    pic = ('<pic:pic><pic:nvPicPr><pic:cNvPr id="%d" name="shot%d.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rP"/>'
           '<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="%d" cy="%d"/></a:xfrm>'
           '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>' % (200 + n, n, cx, cy))
    box = ('<wps:wsp><wps:cNvPr id="%d" name="Label %d"/><wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="%d"/>'
           '<a:ext cx="%d" cy="%d"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val="2E74B5"/>'
           '</a:solidFill><a:ln><a:noFill/></a:ln></wps:spPr><wps:txbx><w:txbxContent>' % (300 + n, n, cy, cx, lcy)
           + txbx(label, '<w:color w:val="FFFFFF"/>')[len('<w:txbxContent>'):-len('</w:txbxContent>')]
           + '</w:txbxContent></wps:txbx><wps:bodyPr rot="0" wrap="square" lIns="91440" tIns="45720" rIns="91440" bIns="45720" anchor="ctr">'
           '<a:noAutofit/></wps:bodyPr></wps:wsp>')
    grp = ('<wpg:wgp><wpg:cNvGrpSpPr/><wpg:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="%d" cy="%d"/><a:chOff x="0" y="0"/>'
           '<a:chExt cx="%d" cy="%d"/></a:xfrm></wpg:grpSpPr>%s%s</wpg:wgp>' % (cx, cy + lcy, cx, cy + lcy, pic, box))
    return ('<w:r><mc:AlternateContent><mc:Choice Requires="wpg"><w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" '
            'simplePos="0" relativeHeight="%d" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>'
            '<wp:positionH relativeFrom="column"><wp:posOffset>%d</wp:posOffset></wp:positionH>'
            '<wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV><wp:extent cx="%d" cy="%d"/>'
            '<wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapSquare wrapText="bothSides"/><wp:docPr id="%d" name="Group %d"/>'
            '<wp:cNvGraphicFramePr/><a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingGroup">%s'
            '</a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict><v:group style="width:198pt;height:156pt">'
            '<v:rect style="width:198pt;height:28pt" fillcolor="#2e74b5"/></v:group></w:pict></mc:Fallback></mc:AlternateContent></w:r>'
            % (251658400 + n, h_off, cx, cy + lcy, 400 + n, n, grp))


def label_box(n, h_off, fill):
    # A label in a text box of its own, wrapped square beside the text, as a manual has them.
    return ('<w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing><wp:anchor distT="45720" distB="45720" distL="114300" '
            'distR="114300" simplePos="0" relativeHeight="%d" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">'
            '<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column"><wp:posOffset>%d</wp:posOffset></wp:positionH>'
            '<wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV><wp:extent cx="1280160" cy="365760"/>'
            '<wp:effectExtent l="0" t="0" r="15240" b="15240"/><wp:wrapSquare wrapText="bothSides"/><wp:docPr id="%d" name="Label %d"/>'
            '<wp:cNvGraphicFramePr/><a:graphic><a:graphicData uri="%s"><wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/>'
            '<a:ext cx="1280160" cy="365760"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom>%s<a:ln><a:noFill/></a:ln></wps:spPr>'
            '<wps:txbx>%s</wps:txbx><wps:bodyPr rot="0" wrap="square" lIns="91440" tIns="45720" rIns="91440" bIns="45720" anchor="t">'
            '<a:noAutofit/></wps:bodyPr></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict>'
            '<v:shape type="#_x0000_t202" style="position:absolute;width:100.8pt;height:28.8pt" fillcolor="#2e74b5" stroked="f"><v:textbox>'
            '%s</v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>'
            % (251659000 + n, h_off, 500 + n, n, WPS_URI, fill, txbx('Label %d' % n, '<w:color w:val="FFFFFF"/>'), txbx('Label %d' % n)))


def side_by_side(out):
    # Three screenshots with their labels side by side in one paragraph, at 0, 2.1 and 4.2
    # inches into the column, the text below them; then two wider ones that leave a gap of
    # half a centimetre between them, too narrow for Word to set text in.
    pic = png(40, 26, (200, 210, 225))
    body = p('The settings window and the print window.')
    body += ('<w:p>' + shot_group(1, 0, 'Settings') + shot_group(2, 1920240, 'Print') + shot_group(3, 3840480, 'Export')
             + '<w:r><w:t xml:space="preserve">Text under the screenshots. ' + LOREM + '</w:t></w:r></w:p>')
    body += ('<w:p>' + shot_group(4, 0, 'Before', 2520000, 1620000, 360000) + shot_group(5, 2926080, 'After', 2520000, 1620000, 360000)
             + '<w:r><w:t xml:space="preserve">Text under the wide screenshots. ' + LOREM + '</w:t></w:r></w:p>')
    # Two labels, the second 3.5 inches into the column, the text between them.
    body += ('<w:p>' + label_box(1, 0, '<a:solidFill><a:srgbClr val="2E74B5"/></a:solidFill>')
             + label_box(2, 3200400, '<a:solidFill><a:srgbClr val="1F3864"/></a:solidFill>')
             + '<w:r><w:t xml:space="preserve">Text beside the labels. ' + LOREM + '</w:t></w:r></w:p>')
    body += p('After the screenshots.')
    extra = {'word/media/shot.png': ('', '<Relationship Id="rP" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/shot.png"/>', pic)}
    make(out, body, extra=extra)


if __name__ == '__main__':
    {'lo_box': lo_box, 'pct_cover': pct_cover, 'captions': captions, 'level_sizes': level_sizes, 'side_by_side': side_by_side}[sys.argv[1]](sys.argv[2])
