#!/usr/bin/env bash
# <barcd/Barcode.h> on its own: it compiles in a translation unit of its own with every warning
# an error, and includes little (no host-layer header, no <string>: well under 10,000 lines
# preprocessed; libstdc++'s <string> alone is some 28,000).
#   barcode_header.sh <c++ compiler> <include dir> [most lines]
set -euo pipefail
cxx=${1:?c++ compiler}
include=${2:?include directory}
most=${3:-2000}
fail() { echo "barcode_header: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/use.cpp" <<'CPP'
#include <barcd/Barcode.h>

int main() {
    barcd::SymbolSpec spec;
    spec.Type = "EAN13";
    spec.Text = "400638133393";
    const barcd::RenderResult* result = nullptr;
    return result ? static_cast<int>(result->Size()) : spec.Dpi;
}
CPP
for std in c++17 c++20; do
  "$cxx" -std=$std -Wall -Wextra -Werror -pedantic -fsyntax-only -I"$include" "$work/use.cpp" \
    || fail "does not compile alone with -std=$std -Wall -Wextra -Werror -pedantic"
done
lines=$(printf '#include <barcd/Barcode.h>\n' | "$cxx" -std=c++20 -E -I"$include" -x c++ - | wc -l)
[ "$lines" -le "$most" ] || fail "preprocesses to $lines lines, more than $most"
if printf '#include <barcd/Barcode.h>\n' | "$cxx" -std=c++20 -E -I"$include" -x c++ - |
     grep -qE '^# [0-9]+ "[^"]*(/platform/|/symbology/|/Barcd4/|/string")'; then
  fail "includes a host-layer or component header, or <string>"
fi
echo "barcode_header: compiles alone without a warning, $lines lines preprocessed"
