#!/usr/bin/env bash
# Word export against other programs: every model under models/ (and a generated one)
# is exported; every XML part must pass xmllint, LibreOffice must convert the file to
# text and pandoc to plain text, both holding the model's expected words (models/*.words,
# one phrase a line), and python-docx must read it.
#
# Needs LibreOffice (soffice), pandoc and python3-docx; they are not build dependencies:
#   apt-get install -y libreoffice-writer-nogui pandoc python3-docx
# Usage: tests/corpus/run_export_corpus.sh [build-folder]   (default build/corpus)
set -uo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/corpus}
out=$build/export-corpus
mkdir -p "$out"

for tool in soffice pandoc xmllint unzip; do
  command -v $tool >/dev/null || { echo "missing $tool"; exit 2; }
done
# Debian's python3-docx lives with the system's interpreter.
py=/usr/bin/python3
[ -x "$py" ] || py=python3
"$py" -c 'import docx' 2>/dev/null || { echo "missing python3-docx"; exit 2; }

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVLEN_APP=OFF -DTAVLEN_TESTS=OFF >/dev/null
cmake --build "$build" -j8 --target quelt_docx >/dev/null || exit 2
python3 tests/corpus/driver_link.py tests/corpus/export_model.cpp "$out/export_model" "$build" || exit 2

# A generated model: many blocks of every common kind.
"$py" - "$out/05-generated.json" "$out/05-generated.words" <<'PY'
import json, sys
blocks, words = [], []
for i in range(60):
    w = f"generated{i:03d}word"
    words.append(w)
    kind = i % 4
    if kind == 0:
        blocks.append({"kind": "p", "style": f"Heading{1 + i % 3}", "runs": [{"text": w}]})
    elif kind == 1:
        blocks.append({"kind": "p", "runs": [{"text": "Plain "}, {"text": w, "b": i % 2 == 0}, {"text": " & <more>"}]})
    elif kind == 2:
        blocks.append({"kind": "list", "ordered": i % 3 == 0, "items": [{"runs": [{"text": w}]}, {"level": 1, "runs": [{"text": "sub"}]}]})
    else:
        blocks.append({"kind": "table", "head": [[{"runs": [{"text": "H"}]}, {"runs": [{"text": "I"}]}]],
                       "rows": [[{"runs": [{"text": w}]}, {"runs": [{"text": str(i)}]}]]})
json.dump({"title": "Generated", "blocks": blocks}, open(sys.argv[1], "w"))
open(sys.argv[2], "w").write("\n".join(words) + "\n")
PY

failures=0
fail() { echo "  FAIL: $*"; failures=$((failures + 1)); }
for model in tests/corpus/models/*.json "$out/05-generated.json"; do
  name=$(basename "$model" .json)
  words=${model%.json}.words
  docx=$out/$name.docx
  echo "$name"
  rm -f "$docx" "$out/$name.txt"
  if ! "$out/export_model" "$model" "$docx"; then fail "export"; continue; fi

  for part in $(unzip -Z1 "$docx" | grep -E '\.(xml|rels)$'); do
    unzip -p "$docx" "$(printf '%s' "$part" | sed 's/[][]/\\&/g')" > "$out/part.xml"
    xmllint --noout --nonet "$out/part.xml" 2>/dev/null || fail "xmllint $part"
  done

  soffice --headless --convert-to txt:Text --outdir "$out" "$docx" >"$out/$name.soffice.log" 2>&1
  [ -s "$out/$name.txt" ] || fail "LibreOffice did not convert ($(tail -1 "$out/$name.soffice.log"))"
  # Standalone Markdown keeps the title and subtitle (metadata) with the text.
  pandoc -s -t markdown --wrap=none "$docx" -o "$out/$name.pandoc.md" 2>"$out/$name.pandoc.log" || fail "pandoc: $(cat "$out/$name.pandoc.log")"
  sed 's/\\\(.\)/\1/g' "$out/$name.pandoc.md" > "$out/$name.pandoc.txt"  # Markdown's backslash escapes off
  "$py" - "$docx" >"$out/$name.python.txt" 2>"$out/$name.python.log" <<'PY' || fail "python-docx: $(tail -1 "$out/$name.python.log")"
import sys, docx
d = docx.Document(sys.argv[1])
# Paragraph.text leaves out runs inside hyperlinks and insertions; take every w:t.
def text(p):
    return "".join(t.text or "" for t in p._p.xpath(".//w:t"))
def cells(table):
    for row in table.rows:
        for cell in row.cells:
            yield from (text(p) for p in cell.paragraphs)
            for inner in cell.tables:
                yield from cells(inner)
for p in d.paragraphs: print(text(p))
for t in d.tables: print("\n".join(cells(t)))
for s in d.sections: print(s.page_width, s.page_height, s.orientation)
print(d.core_properties.title)
PY
  while IFS= read -r phrase; do
    [ -n "$phrase" ] || continue
    grep -qF -- "$phrase" "$out/$name.txt" 2>/dev/null || fail "LibreOffice text lacks \"$phrase\""
    # pandoc lays tables out in columns and may cut a phrase across lines: word by word.
    for word in $phrase; do
      grep -qF -- "$word" "$out/$name.pandoc.txt" 2>/dev/null || fail "pandoc text lacks \"$word\""
    done
    grep -qF -- "$phrase" "$out/$name.python.txt" 2>/dev/null || fail "python-docx text lacks \"$phrase\""
  done < "$words"
done
rm -f "$out/part.xml"
echo
if [ "$failures" -eq 0 ]; then echo "export corpus: all passed"; else echo "export corpus: $failures failures"; fi
[ "$failures" -eq 0 ]
