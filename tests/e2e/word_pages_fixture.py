#!/usr/bin/env python3
"""Writes small Word files that show how Word sets pages and lines:

  lists    numbered and bulleted lists whose levels give their own indents (720/360 twips
           and deeper), one item with an indent of its own, under the List Paragraph style
  bidi     right-to-left paragraphs (w:bidi) in Persian beside a left-to-right one, and
           right-to-left list items
  columns  a section in two balanced columns ending in a continuous break, then one
           with a column break
  filled   two columns before a section on a new page, which Word does not balance, then
           a last section in two columns with a column break in each column and a page break
  headed   a heading whose style spaces 24 pt before it opens a section of three columns
  cjk      Chinese paragraphs whose lines Word must not break before closing punctuation
  autospace  one Japanese line three times: as Word spaces it from Latin letters and digits,
           with the letters' gap turned off in the paragraph, and under a style that turns
           both off

Usage: word_pages_fixture.py KIND OUT.docx
"""
import sys
import zipfile

W = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
LETTER = ('<w:pgSz w:w="12240" w:h="15840"/>'
          '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/>')


def run(text, rpr=''):
    return f'<w:r>{"<w:rPr>" + rpr + "</w:rPr>" if rpr else ""}<w:t xml:space="preserve">{text}</w:t></w:r>'


def para(text, ppr='', rpr=''):
    return f'<w:p>{"<w:pPr>" + ppr + "</w:pPr>" if ppr else ""}{run(text, rpr)}</w:p>'


def item(text, num, level=0, extra=''):
    return para(text, f'<w:pStyle w:val="ListParagraph"/><w:numPr><w:ilvl w:val="{level}"/>'
                      f'<w:numId w:val="{num}"/></w:numPr>{extra}')


STYLES = (f'{DECL}<w:styles {W}><w:docDefaults><w:rPrDefault><w:rPr>'
          '<w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif" w:eastAsia="Noto Serif CJK SC" w:cs="Liberation Serif"/>'
          '<w:sz w:val="24"/><w:szCs w:val="24"/><w:lang w:val="en-US"/></w:rPr></w:rPrDefault>'
          '<w:pPrDefault><w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>'
          '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
          '<w:style w:type="paragraph" w:styleId="ListParagraph"><w:name w:val="List Paragraph"/>'
          '<w:basedOn w:val="Normal"/><w:pPr><w:ind w:left="720"/><w:contextualSpacing/></w:pPr></w:style>'
          '<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/>'
          '<w:basedOn w:val="Normal"/><w:pPr><w:keepNext/><w:spacing w:before="480" w:after="0"/></w:pPr>'
          '<w:rPr><w:b/><w:sz w:val="28"/></w:rPr></w:style>'
          '<w:style w:type="paragraph" w:styleId="NoGap"><w:name w:val="No Gap"/><w:basedOn w:val="Normal"/>'
          '<w:pPr><w:autoSpaceDE w:val="0"/><w:autoSpaceDN w:val="0"/></w:pPr></w:style>'
          '</w:styles>')


def level(ilvl, fmt, text, left, hanging, font=''):
    rpr = f'<w:rPr><w:rFonts w:ascii="{font}" w:hAnsi="{font}"/></w:rPr>' if font else ''
    return (f'<w:lvl w:ilvl="{ilvl}"><w:start w:val="1"/><w:numFmt w:val="{fmt}"/><w:lvlText w:val="{text}"/>'
            f'<w:lvlJc w:val="left"/><w:pPr><w:ind w:left="{left}" w:hanging="{hanging}"/></w:pPr>{rpr}</w:lvl>')


NUMBERING = (f'{DECL}<w:numbering {W}>'
             '<w:abstractNum w:abstractNumId="0">' + level(0, 'decimal', '%1.', 720, 360) +
             level(1, 'lowerLetter', '%2)', 1440, 360) + level(2, 'lowerRoman', '%3.', 2160, 180) + '</w:abstractNum>'
             '<w:abstractNum w:abstractNumId="1">' + level(0, 'bullet', '\u2022', 720, 360) +
             level(1, 'bullet', 'o', 1440, 360) + '</w:abstractNum>'
             '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>'
             '<w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>'
             '</w:numbering>')

LONG = ('Every line of this item wraps under its own text, where the level of the list sets it, '
        'and its number hangs to the left of the text in the space the level gives it. ')


def lists_body():
    out = [para('Lists as Word sets them')]
    out.append(item('First item ' + LONG, 1))
    out.append(item('Second item, one line.', 1))
    out.append(item('A deeper item ' + LONG, 1, 1))
    out.append(item('Deeper still ' + LONG, 1, 2))
    out.append(item('Back at the top level.', 1))
    out.append(item('A bullet item ' + LONG, 2))
    out.append(item('A deeper bullet.', 2, 1))
    out.append(item('An item with its own indent ' + LONG, 1, 0, '<w:ind w:left="1080" w:hanging="540"/>'))
    out.append(para('After the lists.'))
    return out


FA = ('این یک پاراگراف فارسی است که از راست به چپ نوشته می‌شود و باید در سمت راست صفحه آغاز شود. ')


def bidi_body():
    out = [para('A left-to-right paragraph first.')]
    rtl = '<w:rtl/><w:rFonts w:cs="DejaVu Sans"/><w:lang w:bidi="fa-IR"/>'
    out.append(para(FA * 3, '<w:bidi/><w:jc w:val="both"/>', rtl))
    out.append(para(FA, '<w:bidi/>', rtl))
    out.append(para('عنوان', '<w:bidi/><w:jc w:val="center"/>', rtl))
    out.append(para(FA, '<w:bidi/><w:jc w:val="left"/>', rtl))
    out.append(para(FA, '<w:bidi/><w:ind w:left="0" w:right="720"/>', rtl))
    for num in (1, 2):
        out.append(para('گام ' + FA, f'<w:pStyle w:val="ListParagraph"/><w:numPr><w:ilvl w:val="0"/><w:numId w:val="{num}"/></w:numPr><w:bidi/>', rtl))
    return out


def columns_body():
    words = ('Columns are filled one after the other, and a section that ends in a continuous break has its '
             'columns balanced so that both end at the same height. ')
    out = [para('Two columns, balanced')]
    out += [para(words * 2) for _ in range(5)]
    out.append('<w:p><w:pPr><w:sectPr><w:type w:val="continuous"/>' + LETTER +
               '<w:cols w:num="2" w:space="720"/></w:sectPr></w:pPr></w:p>')
    out.append(para('Between the sections, in one column.'))
    out.append('<w:p><w:pPr><w:sectPr><w:type w:val="continuous"/>' + LETTER + '</w:sectPr></w:pPr></w:p>')
    out.append(para('Left column, then a column break.'))
    out.append('<w:p><w:r><w:br w:type="column"/></w:r></w:p>')
    out.append(para('Right column after the break.'))
    out.append(para(words))
    out.append('<w:p><w:pPr><w:sectPr><w:type w:val="continuous"/>' + LETTER +
               '<w:cols w:num="2" w:space="720"/></w:sectPr></w:pPr></w:p>')
    out.append(para('After the columns.'))
    return out


def filled_body():
    words = 'Before a new page Word fills each column down the page before it starts the next. '
    out = [para('Title in one column')]
    out.append('<w:p><w:pPr><w:sectPr><w:type w:val="continuous"/>' + LETTER + '</w:sectPr></w:pPr></w:p>')
    out += [para(f'Filled{k} ' + words * 2) for k in range(3)]
    out.append('<w:p><w:pPr><w:sectPr><w:type w:val="continuous"/>' + LETTER +
               '<w:cols w:num="2" w:space="720"/></w:sectPr></w:pPr></w:p>')
    brk = '<w:p><w:r><w:br w:type="column"/></w:r></w:p>'
    out += [para('First column.'), brk, para('Second column.'), brk, para('Third, on the next page.')]
    out += [para('Fourth, under the third.'), '<w:p><w:r><w:br w:type="page"/></w:r></w:p>', para('Fifth, after a page break.')]
    return out


END = {'filled': LETTER + '<w:cols w:num="2" w:space="720"/>'}


def headed_body():
    words = 'The heading keeps the space its style sets before it at the top of the columns. '
    out = [para('Columns under a heading', '<w:pStyle w:val="Heading1"/>')]
    out += [para(words * 3) for _ in range(4)]
    out.append('<w:p><w:pPr><w:sectPr><w:type w:val="continuous"/>' + LETTER +
               '<w:cols w:num="3" w:space="480"/></w:sectPr></w:pPr></w:p>')
    return out


ZH = '这是一个中文段落，用来检查行的断开：右括号、句号和逗号等标点不能出现在行首。'


def cjk_body():
    out = [para('中文排版')]
    rpr = '<w:rFonts w:hint="eastAsia"/><w:lang w:eastAsia="zh-CN"/>'
    for k in range(4):
        out.append(para(ZH * (3 + k) + '（完）。', '<w:jc w:val="both"/>', rpr))
    return out


def autospace_body():
    line = '事業再生ADR申請、創業は1929年で'
    return [para(line), para(line, '<w:autoSpaceDE w:val="0"/>'), para(line, '<w:pStyle w:val="NoGap"/>')]


BODIES = {'lists': lists_body, 'bidi': bidi_body, 'columns': columns_body, 'headed': headed_body, 'filled': filled_body, 'cjk': cjk_body, 'autospace': autospace_body}


def document(kind):
    body = ''.join(BODIES[kind]())
    return f'{DECL}<w:document {W}><w:body>{body}<w:sectPr>{END.get(kind, LETTER)}</w:sectPr></w:body></w:document>'


def write(kind, path):
    parts = {
        '[Content_Types].xml': (
            f'{DECL}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
            '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
            '<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/>'
            '</Types>'),
        '_rels/.rels': (
            f'{DECL}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
            '</Relationships>'),
        'word/_rels/document.xml.rels': (
            f'{DECL}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
            '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/>'
            '</Relationships>'),
        'word/document.xml': document(kind),
        'word/styles.xml': STYLES,
        'word/numbering.xml': NUMBERING,
    }
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, text)


if __name__ == '__main__':
    write(sys.argv[1], sys.argv[2])
