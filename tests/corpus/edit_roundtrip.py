#!/usr/bin/env python3
"""What a person's edit does to a Word file on save: the edit, then the comparison.

    edit_roundtrip.py edit MODE IN.qtvn OUT.qtvn
        types into the document's flow as the page keeps it: MODE "word" puts " tavlen" at
        the end of the first paragraph that holds text, "every" a space at the end of every
        paragraph and table cell that holds text (a space, which moves no line end, so that
        another program's pages of the result can be laid beside the original's). The page then reads the flow on save as
        it reads a typed one: a block whose text changed is an edited block.
    edit_roundtrip.py compare ORIGINAL.docx SAVED.docx
        one JSON line: the parts byte-identical, changed, dropped and added (docProps/ apart,
        which a save writes afresh), and in word/document.xml how many of the body's
        children came back byte for byte.
    edit_roundtrip.py summary EDITS.tsv
        sums edit_roundtrip.sh's lines up: the files whose every other part came back byte
        for byte, those whose body kept every block but the edited ones, and the parts that
        changed or fell, by files, and the files the save wrote from the model with the reason
        the program gave ("fallback", TAVLEN_DOCX_SPLICE_WHY=1). LibreOffice's figures (LO=1):
        ../shared/tools/roundtrip-summary.py.
"""
import collections
import os
import html.parser
import io
import json
import re
import sys
import zipfile


class Flow(html.parser.HTMLParser):
    """The end offsets of the last text of each paragraph (and cell paragraph) of the flow."""

    def __init__(self, text):
        super().__init__(convert_charrefs=False)
        self.text = text
        self.lines = [0]
        for line in text.splitlines(keepends=True):
            self.lines.append(self.lines[-1] + len(line))
        self.stack = []  # open paragraph-like elements: [tag, last text end]
        self.ends = []   # (paragraph start, last text end) of each paragraph with text
        self.in_flow = False
        self.skip = 0    # inside a note, drawing or other element the reader keeps apart

    def at(self):
        line, col = self.getpos()
        return self.lines[line - 1] + col

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag in ("style", "script", "svg", "math", "sup"):
            self.skip += 1
        if tag in ("p", "li", "h1", "h2", "h3", "h4", "h5", "h6", "td", "th"):
            self.stack.append([tag, None, self.at()])

    def handle_endtag(self, tag):
        if tag in ("style", "script", "svg", "math", "sup") and self.skip:
            self.skip -= 1
        if self.stack and self.stack[-1][0] == tag:
            _, end, start = self.stack.pop()
            if end is not None:
                self.ends.append((start, end))
                # A cell's text belongs to the paragraph in it, not to the cell as well.
                for outer in self.stack:
                    if outer[1] is not None and outer[1] <= end:
                        outer[1] = None

    def handle_data(self, data):
        if self.skip or not self.stack or not data.strip():
            return
        self.stack[-1][1] = self.at() + len(data.rstrip())


def edit(mode, source, target):
    with zipfile.ZipFile(source) as z:
        entries = [(i, z.read(i.filename)) for i in z.infolist()]
    out = io.BytesIO()
    edited = 0
    with zipfile.ZipFile(out, "w") as z:
        for info, data in entries:
            if info.filename == "content/document.html":
                text = data.decode("utf-8")
                body = text.find("<body")
                flow = Flow(text)
                flow.feed(text)
                ends = sorted(end for start, end in flow.ends if start > body)
                if mode == "word":
                    ends = ends[:1]
                for end in reversed(ends):
                    text = text[:end] + (" tavlen" if mode == "word" else " ") + text[end:]
                edited = len(ends)
                data = text.encode("utf-8")
            kind = zipfile.ZIP_STORED if info.filename == "mimetype" else zipfile.ZIP_DEFLATED
            z.writestr(zipfile.ZipInfo(info.filename, date_time=info.date_time), data, compress_type=kind)
    open(target, "wb").write(out.getvalue())
    print(json.dumps({"edited": edited}))


def body_children(xml):
    """The byte strings of w:body's children (a small tag walk: the parts are well formed)."""
    start = re.search(rb"<w:body(\s[^>]*)?>", xml)
    if not start:
        return []
    i, depth, begin, out = start.end(), 0, None, []
    tag = re.compile(rb"<(/?)([^\s/>!?]+)[^>]*?(/?)>|<!--.*?-->|<\?.*?\?>|<!\[CDATA\[.*?\]\]>", re.S)
    while True:
        m = tag.search(xml, i)
        if not m:
            return out
        if m.group(2) is None:  # comment, processing instruction, CDATA
            i = m.end()
            continue
        closing, empty = m.group(1) == b"/", m.group(3) == b"/"
        if closing:
            if depth == 0:  # </w:body>
                return out
            depth -= 1
            if depth == 0:
                out.append(xml[begin:m.end()])
        elif empty:
            if depth == 0:
                out.append(xml[m.start():m.end()])
        else:
            if depth == 0:
                begin = m.start()
            depth += 1
        i = m.end()


def compare(original, saved):
    with zipfile.ZipFile(original) as a, zipfile.ZipFile(saved) as b:
        pa = {n: a.read(n) for n in a.namelist() if not n.endswith("/")}
        pb = {n: b.read(n) for n in b.namelist() if not n.endswith("/")}
    keep = lambda n: not n.startswith("docProps/")
    same = sorted(n for n in pa if keep(n) and n in pb and pa[n] == pb[n])
    changed = sorted(n for n in pa if keep(n) and n in pb and pa[n] != pb[n])
    dropped = sorted(n for n in pa if keep(n) and n not in pb)
    added = sorted(n for n in pb if keep(n) and n not in pa)
    result = {"parts": len([n for n in pa if keep(n)]), "same": len(same), "changed": changed, "dropped": dropped,
              "added": added}
    main = "word/document.xml"
    if main in pa and main in pb:
        ca, cb = body_children(pa[main]), body_children(pb[main])
        pool = {}
        for c in cb:
            pool[c] = pool.get(c, 0) + 1
        kept = 0
        for c in ca:
            if pool.get(c, 0) > 0:
                pool[c] -= 1
                kept += 1
        # The document's start tag, the body's own start and its last section properties
        # stand outside the children: they must come back too.
        head = lambda x: x[: x.find(b"<w:body")]
        result.update({"children": len(ca), "children_saved": len(cb), "children_same": kept,
                       "head_same": head(pa[main]) == head(pb[main])})
    print(json.dumps(result))


def summary(path):
    rows, failed = [], collections.Counter()
    for line in open(path, encoding="utf-8"):
        cells = line.rstrip("\n").split("\t")
        if len(cells) < 3:
            continue
        if cells[1] != "ok":
            failed[cells[1]] += 1
            continue
        try:
            j = json.loads(cells[2])
        except ValueError:  # a line two jobs wrote into each other
            failed["unreadable line"] += 1
            continue
        if "changed" not in j:
            failed["compare"] += 1
            continue
        rows.append((os.path.basename(cells[0]), j))
    print(f"{len(rows)} files opened, edited and saved ({sum(1 for _, j in rows if not j['edited'])} without text to type"
          " into); not through: " +
          (", ".join(f"{k} {n}" for k, n in failed.items()) or "none"))
    rest = [n for n, j in rows if not [c for c in j["changed"] if c != "word/document.xml"] and not j["dropped"]]
    print(f"every part but word/document.xml and docProps/ byte-identical: {len(rest)} of {len(rows)}"
          f" (parts added in {sum(1 for _, j in rows if j['added'])})")
    whole = [n for n, j in rows if "children" in j and j["head_same"] and j["children_saved"] == j["children"]
             and j["children_same"] >= j["children"] - j["edited"]]
    blocks = sum(j.get("children", 0) for _, j in rows)
    same = sum(min(j.get("children_same", 0) + j["edited"], j.get("children", 0)) for _, j in rows)
    print(f"word/document.xml with every body child but the edited ones byte-identical: {len(whole)} of {len(rows)};"
          f" body children kept or edited: {same} of {blocks}")
    for label, key in (("changed", "changed"), ("dropped", "dropped"), ("added", "added")):
        kinds = collections.Counter()
        for _, j in rows:
            for name in j[key]:
                kinds[re.sub(r"\d+", "N", name)] += 1
        print(f"parts {label}, by files: " + (", ".join(f"{k} {n}" for k, n in kinds.most_common(20)) or "none"))
    why = collections.Counter(j["fallback"] for _, j in rows if j.get("fallback"))
    print(f"written from the model: {sum(why.values())} files; " +
          (", ".join(f"{k} {n}" for k, n in why.most_common()) or "none"))
    print("furthest apart:")
    for n, j in sorted(rows, key=lambda r: r[1].get("children_same", 0) - r[1].get("children", 0))[:10]:
        print(f"  {n[:56]:56} children {j.get('children_same')}/{j.get('children')} (saved {j.get('children_saved')}),"
              f" changed {', '.join(j['changed'][:4])}")


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "edit":
        edit(sys.argv[2], sys.argv[3], sys.argv[4])
    elif len(sys.argv) == 4 and sys.argv[1] == "compare":
        compare(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == "summary":
        summary(sys.argv[2])
    else:
        sys.exit(__doc__)
