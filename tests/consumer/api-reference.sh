#!/usr/bin/env bash
# The API reference (make docs) builds from the installed headers without a warning, and
# documents the one call for the common job.
#   api-reference.sh <Doxyfile> <work dir> [doxygen]
set -euo pipefail
doxyfile=${1:?Doxyfile}
work=${2:?work directory}
doxygen=${3:-doxygen}
fail() { echo "api-reference: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
{ cat "$doxyfile"; echo "OUTPUT_DIRECTORY = $work"; } | "$doxygen" - >"$work/doxygen.log" 2>&1 ||
  { cat "$work/doxygen.log" >&2; fail "doxygen failed"; }
if grep -i 'warning' "$work/doxygen.log"; then
  fail "doxygen warns about the headers"
fi
page=$work/html/Barcode_8h.html
[ -s "$page" ] || fail "no page for <barcd/Barcode.h>"
for name in SymbolSpec RenderResult RenderTo "any number of threads"; do
  grep -q "$name" "$page" || fail "the page of <barcd/Barcode.h> does not show $name"
done
private='SQLiteSupport|FontsCairo|CairoDrawing|FormWindow|PrinterAttributes|RasterDocument'
if grep -rlE "$private" "$work/html" --include='*8h.html'; then
  fail "the reference shows a private header"
fi
echo "api-reference: $(find "$work/html" -name '*8h.html' | wc -l) headers documented, no warning"
