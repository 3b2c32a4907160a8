#!/usr/bin/env bash
# Drawings as Tavlen shows them beside LibreOffice's rendering of the same Word file:
# for each file, a screenshot of the real binary (tests/e2e/word_screenshots.mjs under Xvfb) and
# LibreOffice's first page (soffice --convert-to pdf, pdftoppm -r 60) side by side, written to
# docs/screenshots/drawings-vs-libreoffice-NAME.png. Needs a Release build, LibreOffice,
# poppler-utils and ImageMagick; outside ./test.sh.
# Usage: tests/corpus/drawings_visual.sh [FILE.docx ...]   (default: four corpus files with
# shapes, groups, VML and text boxes)
set -uo pipefail
cd "$(dirname "$0")/../.."
shared=${TAVLEN_SHARED:-../shared}
for tool in soffice pdftoppm convert xvfb-run node; do command -v $tool >/dev/null || { echo "missing $tool"; exit 2; }; done
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  files=("$shared/corpus/docx/pandoc/text_in_shape_format.docx" "$shared/corpus/docx/poi/document/60316.docx"
         "$shared/corpus/docx/docx4j/sample-docs/2003/word2003-vml.docx" "$shared/corpus/docx/open-xml-sdk/TestFiles/complex2010.docx")
fi
work=$(mktemp -d /tmp/tavlen-drawings-visual.XXXXXX)
trap 'rm -rf "$work"' EXIT
out=docs/screenshots
mkdir -p "$out"
for f in "${files[@]}"; do
  name=$(basename "$f" .docx | tr ' ' '_')
  xvfb-run -a -s "-screen 0 1600x1000x24" node tests/e2e/word_screenshots.mjs "$f" "tmp-$name" >/dev/null 2>&1 \
    || { echo "$name: the editor did not show it"; continue; }
  soffice --headless --convert-to pdf --outdir "$work" "$f" >/dev/null 2>&1 || { echo "$name: LibreOffice did not convert it"; }
  if [ -f "$work/$(basename "$f" .docx).pdf" ]; then
    pdftoppm -r 60 -png -f 1 -l 1 "$work/$(basename "$f" .docx).pdf" "$work/$name"
    page=$(ls "$work/$name"*.png | head -n 1)
    convert "$out/tmp-$name.png" \( "$page" -resize x1000 \) -background white +append "$out/drawings-vs-libreoffice-$name.png"
  else
    cp "$out/tmp-$name.png" "$out/drawings-vs-libreoffice-$name.png"
  fi
  rm -f "$out/tmp-$name.png"
  echo "$out/drawings-vs-libreoffice-$name.png"
done
