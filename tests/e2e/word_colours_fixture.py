#!/usr/bin/env python3
"""A Word file whose colours come from its theme and its table style.

    word_colours_fixture.py OUT.docx [--worked]

The theme is not the stock one (accent1 green, dk2 navy), and several explicit values
beside the theme names are stale, as other programs write them: Word draws the theme's.
With --worked every explicit value is the one Word works out, and each look's hex value
agrees with its attributes, so that a program reading only those draws the same.
The table style colours the first column's text with a shaded theme colour, fills the
header row and the bands from the theme, and two tables show it under two looks.
"""
import sys
import zipfile

W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
A = 'http://schemas.openxmlformats.org/drawingml/2006/main'
T = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'

THEME = f'''<?xml version="1.0"?><a:theme xmlns:a="{A}" name="Other"><a:themeElements><a:clrScheme name="Other">
<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1><a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>
<a:dk2><a:srgbClr val="1F497D"/></a:dk2><a:lt2><a:srgbClr val="EEECE1"/></a:lt2>
<a:accent1><a:srgbClr val="1F6E43"/></a:accent1><a:accent2><a:srgbClr val="C0504D"/></a:accent2><a:accent3><a:srgbClr val="9BBB59"/></a:accent3>
<a:accent4><a:srgbClr val="8064A2"/></a:accent4><a:accent5><a:srgbClr val="4BACC6"/></a:accent5><a:accent6><a:srgbClr val="F79646"/></a:accent6>
<a:hlink><a:srgbClr val="0000FF"/></a:hlink><a:folHlink><a:srgbClr val="800080"/></a:folHlink></a:clrScheme>
<a:fontScheme name="Office"><a:majorFont><a:latin typeface="Calibri Light"/></a:majorFont><a:minorFont><a:latin typeface="Calibri"/></a:minorFont></a:fontScheme>
</a:themeElements></a:theme>'''


def line(edge, extra=''):
    return f'<w:{edge} w:val="single" w:sz="8" w:space="0" w:color="4472C4" w:themeColor="accent1"{extra}/>'


def part(kind, inside):
    return f'<w:tblStylePr w:type="{kind}">{inside}</w:tblStylePr>'


def fill(hex_, theme):
    return f'<w:tcPr><w:shd w:val="clear" w:color="auto" w:fill="{hex_}" {theme}/></w:tcPr>'


STYLES = f'''<?xml version="1.0"?><w:styles xmlns:w="{W}">
<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:rPr><w:color w:val="000000" w:themeColor="text1"/></w:rPr></w:style>
<w:style w:type="table" w:styleId="Themed"><w:name w:val="Themed"/>
<w:tblPr><w:tblStyleRowBandSize w:val="1"/><w:tblStyleColBandSize w:val="1"/><w:tblBorders>{line('top')}{line('bottom')}{line('insideH', ' w:themeTint="99"')}</w:tblBorders></w:tblPr>
''' + part('firstRow', '<w:rPr><w:b/><w:color w:val="FFFFFF" w:themeColor="background1"/></w:rPr>' + fill('4472C4', 'w:themeFill="accent1"')) + \
    part('lastRow', '<w:rPr><w:i/></w:rPr><w:tcPr><w:tcBorders><w:top w:val="double" w:sz="4" w:space="0" w:color="4472C4" w:themeColor="accent1" w:themeShade="BF"/></w:tcBorders></w:tcPr>') + \
    part('firstCol', '<w:rPr><w:b/><w:color w:val="ED7D31" w:themeColor="accent2" w:themeShade="BF"/></w:rPr>') + \
    part('lastCol', '<w:rPr><w:color w:themeColor="accent4"/></w:rPr>') + \
    part('band1Horz', fill('D9E2F3', 'w:themeFill="accent1" w:themeFillTint="33"')) + \
    part('band1Vert', '<w:tcPr><w:shd w:val="pct20" w:color="auto" w:themeColor="accent5" w:fill="FFFFFF"/></w:tcPr>') + \
    part('nwCell', fill('000000', 'w:themeFill="text2"')) + \
    part('seCell', fill('FFC000', 'w:themeFill="accent6" w:themeFillTint="66"')) + '</w:style>' + \
    '<w:style w:type="paragraph" w:styleId="Boxed"><w:name w:val="Boxed"/><w:basedOn w:val="Normal"/>' \
    + '<w:pPr><w:shd w:val="pct20" w:color="auto" w:themeColor="accent5" w:fill="FFFFFF"/></w:pPr></w:style></w:styles>'


def cell(text, extra=''):
    return f'<w:tc><w:tcPr><w:tcW w:w="2000" w:type="dxa"/>{extra}</w:tcPr><w:p><w:r><w:t>{text}</w:t></w:r></w:p></w:tc>'


def table(look, cap):
    names = [['h1', 'h2', 'h3', 'h4']] + [[f'r{r}c{c}' for c in range(1, 5)] for r in range(2, 6)]
    rows = ''.join('<w:tr>' + ''.join(cell(cap + x) for x in r) + '</w:tr>' for r in names)
    return (f'<w:p><w:r><w:t>Table {cap}</w:t></w:r></w:p><w:tbl><w:tblPr><w:tblStyle w:val="Themed"/><w:tblW w:w="8000" w:type="dxa"/>{look}</w:tblPr>'
            '<w:tblGrid>' + '<w:gridCol w:w="2000"/>' * 4 + '</w:tblGrid>' + rows + '</w:tbl>')


BODY = ('<w:p><w:r><w:rPr><w:color w:val="000000" w:themeColor="accent1" w:themeShade="BF"/></w:rPr><w:t>Accent one shaded, </w:t></w:r>'
        '<w:r><w:rPr><w:color w:val="FF0000"/></w:rPr><w:t>plain red, </w:t></w:r>'
        '<w:r><w:rPr><w:color w:themeColor="text2"/><w:shd w:val="clear" w:color="auto" w:fill="FFFFFF" w:themeFill="accent3" w:themeFillTint="66"/></w:rPr>'
        '<w:t>text two on accent three.</w:t></w:r></w:p>'
        # Two paragraphs of one shading (accent1 at tint 33) are one band; a third of another
        # shading from its style; one ruled above and below in accent2 shaded BF; a run
        # underlined in accent1 shaded BF.
        + ''.join(f'<w:p><w:pPr><w:shd w:val="clear" w:color="auto" w:fill="FFFFFF" w:themeFill="accent1" w:themeFillTint="33"/>'
                  f'<w:spacing w:after="240"/></w:pPr><w:r><w:t>Band {n}.</w:t></w:r></w:p>' for n in ('one', 'two'))
        + '<w:p><w:pPr><w:pStyle w:val="Boxed"/></w:pPr><w:r><w:t>Styled shading.</w:t></w:r></w:p>'
        + '<w:p><w:pPr><w:pBdr><w:top w:val="single" w:sz="12" w:space="1" w:color="ED7D31" w:themeColor="accent2" w:themeShade="BF"/>'
          '<w:bottom w:val="single" w:sz="12" w:space="1" w:color="ED7D31" w:themeColor="accent2" w:themeShade="BF"/></w:pBdr></w:pPr>'
          '<w:r><w:t>Ruled in accent two.</w:t></w:r></w:p>'
        + '<w:p><w:r><w:t xml:space="preserve">Plain, then </w:t></w:r><w:r><w:rPr><w:u w:val="single" w:color="000000" w:themeColor="accent1" w:themeShade="BF"/></w:rPr>'
          '<w:t>underlined in accent one</w:t></w:r><w:r><w:t xml:space="preserve"> and </w:t></w:r>'
          '<w:r><w:rPr><w:u w:val="single" w:color="C0504D"/></w:rPr><w:t>in red</w:t></w:r><w:r><w:t>.</w:t></w:r></w:p>'
        # Header row, total row, both edge columns, row bands: Word's corners and edges.
        + table('<w:tblLook w:val="05E0" w:firstRow="1" w:lastRow="1" w:firstColumn="1" w:lastColumn="1" w:noHBand="0" w:noVBand="1"/>', 'a')
        # Only the total row and the column bands.
        + table('<w:tblLook w:val="0040" w:firstRow="0" w:lastRow="1" w:firstColumn="0" w:lastColumn="0" w:noHBand="1" w:noVBand="0"/>', 'b')
        + '<w:p/>')

SETTINGS = (f'<?xml version="1.0"?><w:settings xmlns:w="{W}"><w:clrSchemeMapping w:bg1="light1" w:t1="dark1" w:bg2="light2" w:t2="dark2" '
            'w:accent1="accent1" w:accent2="accent2" w:accent3="accent3" w:accent4="accent4" w:accent5="accent5" w:accent6="accent6" '
            'w:hyperlink="hyperlink" w:followedHyperlink="followedHyperlink"/></w:settings>')

CT = 'application/vnd.openxmlformats-officedocument.'
PARTS = {
    '[Content_Types].xml': '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
    f'<Override PartName="/word/document.xml" ContentType="{CT}wordprocessingml.document.main+xml"/>'
    f'<Override PartName="/word/styles.xml" ContentType="{CT}wordprocessingml.styles+xml"/>'
    f'<Override PartName="/word/settings.xml" ContentType="{CT}wordprocessingml.settings+xml"/>'
    f'<Override PartName="/word/theme/theme1.xml" ContentType="{CT}theme+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    f'<Relationship Id="rId1" Type="{T}officeDocument" Target="word/document.xml"/></Relationships>',
    'word/_rels/document.xml.rels': '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    f'<Relationship Id="rId1" Type="{T}styles" Target="styles.xml"/><Relationship Id="rId2" Type="{T}settings" Target="settings.xml"/>'
    f'<Relationship Id="rId3" Type="{T}theme" Target="theme/theme1.xml"/></Relationships>',
    'word/styles.xml': STYLES,
    'word/settings.xml': SETTINGS,
    'word/theme/theme1.xml': THEME,
    'word/document.xml': f'<?xml version="1.0"?><w:document xmlns:w="{W}"><w:body>{BODY}<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>'
    '<w:pgMar w:top="1000" w:right="1000" w:bottom="1000" w:left="1000" w:header="500" w:footer="500" w:gutter="0"/></w:sectPr></w:body></w:document>',
}

# Stale value -> Word's worked value, in the order they stand in the parts.
WORKED = [
    ('w:color="4472C4" w:themeColor="accent1"/>', 'w:color="1F6E43" w:themeColor="accent1"/>'),
    ('w:color="4472C4" w:themeColor="accent1" w:themeTint="99"', 'w:color="52CE8A" w:themeColor="accent1" w:themeTint="99"'),
    ('w:fill="4472C4" w:themeFill="accent1"/>', 'w:fill="1F6E43" w:themeFill="accent1"/>'),
    ('w:color="4472C4" w:themeColor="accent1" w:themeShade="BF"', 'w:color="175232" w:themeColor="accent1" w:themeShade="BF"'),
    ('w:val="ED7D31" w:themeColor="accent2"', 'w:val="943734" w:themeColor="accent2"'),
    ('<w:color w:themeColor="accent4"/>', '<w:color w:val="8064A2" w:themeColor="accent4"/>'),
    ('w:fill="D9E2F3" w:themeFill="accent1"', 'w:fill="C5EED8" w:themeFill="accent1"'),
    ('w:color="auto" w:themeColor="accent5"', 'w:color="4BACC6" w:themeColor="accent5"'),
    ('w:fill="000000" w:themeFill="text2"', 'w:fill="1F497D" w:themeFill="text2"'),
    ('w:fill="FFC000" w:themeFill="accent6"', 'w:fill="FBD5B5" w:themeFill="accent6"'),
    ('<w:color w:val="000000" w:themeColor="accent1" w:themeShade="BF"/>', '<w:color w:val="175232" w:themeColor="accent1" w:themeShade="BF"/>'),
    ('<w:color w:themeColor="text2"/>', '<w:color w:val="1F497D" w:themeColor="text2"/>'),
    ('w:fill="FFFFFF" w:themeFill="accent3"', 'w:fill="D7E3BC" w:themeFill="accent3"'),
    ('<w:tblLook w:val="0040"', '<w:tblLook w:val="0240"'),
    ('w:fill="FFFFFF" w:themeFill="accent1" w:themeFillTint="33"', 'w:fill="C5EED8" w:themeFill="accent1" w:themeFillTint="33"'),
    ('w:color="ED7D31" w:themeColor="accent2" w:themeShade="BF"', 'w:color="943734" w:themeColor="accent2" w:themeShade="BF"'),
    ('<w:u w:val="single" w:color="000000" w:themeColor="accent1"', '<w:u w:val="single" w:color="175232" w:themeColor="accent1"'),
]
if '--worked' in sys.argv[2:]:
    for name in ('word/styles.xml', 'word/document.xml'):
        for stale, worked in WORKED:
            PARTS[name] = PARTS[name].replace(stale, worked)

with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name, text in PARTS.items():
        z.writestr(name, text)
