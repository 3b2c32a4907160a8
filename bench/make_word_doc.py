#!/usr/bin/python3
"""A generated Word document of about N pages (headings, body paragraphs, lists, a table per
chapter) for the opening benchmark, made with python-docx (Debian's python3-docx).
    bench/make_word_doc.py OUT.docx [PAGES]"""
import sys
import docx

out = sys.argv[1]
pages = int(sys.argv[2]) if len(sys.argv) > 2 else 100
d = docx.Document()
d.add_heading("Generated report", 0)
words = ("survey branch quarter answers planning rhythm review numbers autumn figures questions "
         "teams room finish work season compare support gather").split()
for chapter in range(1, pages // 2 + 1):
    d.add_heading(f"Chapter {chapter}", 1)
    for p in range(5):
        d.add_paragraph(" ".join(words[(chapter + p + i) % len(words)] for i in range(90)) + ".")
    for i in range(3):
        d.add_paragraph(f"Point {i + 1} of chapter {chapter}", style="List Number")
    t = d.add_table(rows=3, cols=3)
    for r in range(3):
        for c in range(3):
            t.cell(r, c).text = f"{chapter}.{r}.{c}"
d.save(out)
