#!/usr/bin/env bash
# What a person's edit does to a Word file on save, over files: each file is opened by the
# program (conversion job docx -> qtvn, the code of Open), typed into (edit_roundtrip.py:
# one word at the end of the first paragraph, or a character at the end of every paragraph
# and cell), and saved as Word by the page (qtvn -> docx, the code of Save); then the saved
# parts are compared with the file's own, and with LO=1 LibreOffice prints both and the
# shared tools compare the pages and what the save lost (as ../shared/tools/roundtrip-run.sh).
#
#   BIN=build/release/src/tavlen tests/corpus/edit_roundtrip.sh word|every OUTDIR FILE... > edits.tsv
#   tests/corpus/edit_roundtrip.py summary edits.tsv
#
# One TSV line per file: path, status, JSON ("fallback": where the save gave up keeping the
# file's own parts and wrote it from the model, as the program says it). JOBS (default 4) files at once.
set -u
mode=$1; shift
mkdir -p "$1"
out=$(realpath "$1"); shift
here=$(cd "$(dirname "$0")" && pwd)
tools=$(cd "$here/../../../shared/tools" 2>/dev/null && pwd)
printf '#!/bin/sh\nexec /usr/lib/chromium/chromium --no-sandbox "$@"\n' > "$out/browser"
chmod +x "$out/browser"
one() {
  f=$(realpath "$1") mode=$2 out=$3 here=$4 tools=$5
  # One line a file, written whole: the jobs share standard output.
  emit() { (flock 9; printf '%s\n' "$1") 9>"$out/.lock"; }
  b=$(basename "$f" .docx)
  d="$out/$b-$(printf %s "$f" | md5sum | cut -c1-6)"
  rm -rf "$d"; mkdir -p "$d/a" "$d/b"
  job() {
    printf '{"version":1,"input":"%s","output":"%s","from":"%s","to":"%s","overwrite":true,"hidden_window":true}' \
      "$1" "$2" "$3" "$4" > "$d/job"
    (cd "$d" && HOME=$d TAVLEN_BROWSER=$out/browser TAVLEN_DOCX_SPLICE_WHY=1 timeout -k 5 180 xvfb-run -a -s "-screen 0 1920x1080x24" \
      "$BIN" --convert "$d/job" --result "$d/result.$4" >/dev/null 2>>"$d/log")
  }
  job "$f" "$d/doc.qtvn" docx qtvn || { emit "$f	open	{}"; return; }
  edited=$(python3 "$here/edit_roundtrip.py" edit "$mode" "$d/doc.qtvn" "$d/edited.qtvn") || { emit "$f	edit	{}"; return; }
  job "$d/edited.qtvn" "$d/b/$b.docx" qtvn docx && [ -s "$d/b/$b.docx" ] || { emit "$f	save	{}"; return; }
  parts=$(python3 "$here/edit_roundtrip.py" compare "$f" "$d/b/$b.docx")
  pages='{}' lost='{}'
  if [ "${LO:-0}" = 1 ]; then
    lo() {
      local prof=/tmp/lo-profile.$(printf %s "$d" | md5sum | cut -c1-12)/$1
      (cd "$d" && HOME="$d/$1" timeout -k 5 180 soffice -env:UserInstallation=file://$prof --headless --norestore \
        --convert-to pdf --outdir "$d/$1" "$2" >/dev/null 2>&1)
    }
    lo a "$f"; lo b "$d/b/$b.docx"
    if [ -s "$d/a/$b.pdf" ] && [ -s "$d/b/$b.pdf" ]; then
      pages=$(python3 "$tools/layout-compare.py" "$d/b/$b.pdf" "$d/a/$b.pdf" 2>/dev/null | tail -n 1)
      lost=$(python3 "$tools/docx-props.py" "$f" "$d/b/$b.docx" 2>/dev/null | tail -n 1)
    fi
  fi
  # Why the save wrote the file from the model, when it did (the program says so on request).
  why=$(grep -ho 'docx splice: written from the model (.*)' "$d/log" 2>/dev/null | tail -n 1 | sed 's/.*(\(.*\))/\1/')
  line=$(python3 - "$edited" "$parts" "$pages" "$lost" "$f" "$why" <<'PY'
import json, sys
out = {}
for text in sys.argv[1:5]:
    try: out.update(json.loads(text))
    except Exception: pass
if sys.argv[6]:
    out["fallback"] = sys.argv[6]
print(f"{sys.argv[5]}\tok\t{json.dumps(out)}")
PY
)
  emit "$line"
}
export -f one
export BIN
printf '%s\n' "$@" | xargs -P "${JOBS:-4}" -I{} bash -c 'one "$1" "$2" "$3" "$4" "$5"' _ {} "$mode" "$out" "$here" "$tools"
