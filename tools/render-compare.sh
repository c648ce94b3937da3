#!/usr/bin/env bash
# Compares what two builds draw, pixel for pixel: every type at several sizes, resolutions
# and module sizes, as PNG and as PDF rasterised, the example reports as PDF and PNG pages,
# their design views and the example form. The components' drawing must not change unless a
# change means it to; run this before and after one.
#   tools/render-compare.sh BASE [BUILD]
# BASE is a git revision (built once in a temporary work tree, with ccache when present) or a
# build folder; BUILD (default build) is the build to hold against it. Exit 0 when every
# picture is the same, 1 with the ones that differ.
#   tools/render-compare.sh --render BARCD MAKE-DB OUT   only renders the set into OUT
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

# A picture as its pixels only: 8-bit RGB, whatever colour type or filters the PNG uses.
pixels() { pngtopnm "$1" 2>/dev/null | ppmtoppm 2>/dev/null | pamdepth 255 2>/dev/null; }

render_set() {  # BARCD MAKE-DB OUT
  local barcd make_db out=$3
  barcd=$(realpath "$1") make_db=$(realpath "$2")
  mkdir -p "$out/examples" "$out/out" "$out/png"
  cp "$here"/examples/*.json "$here"/examples/*.csv "$out/examples/"
  "$make_db" "$here/examples/sample.sql" "$out/out/sample.db" >/dev/null
  # type|option|text|sizes: each text valid and each size one its symbol fits.
  local set=(
    "Code39|--text|CODE 39|--width 420 --height 90"
    "Code39|--text|A1-\$/+%.|--width 700 --height 40"
    "Interleaved2Of5|--text|0123456789|--width 300 --height 90"
    "Interleaved2Of5|--text|12345|--width 200 --height 40 --no-clear-zone"
    "ITF14|--text|1540014128875|--width 380 --height 110"
    "ITF14|--text|15400141288763|--width 600 --height 150"
    "Code128|--text|Code 128|--width 300 --height 80"
    "Code128|--text|123456789012|--width 300 --height 60 --magnification 0.5"
    "Code128|--text|Mixed 1234 case|--width 600 --height 60 --magnification 0.33"
    "EAN128|--text|0112345678901231|--width 500 --height 100 --magnification 0.4"
    "PostNet|--text|02108|--width 300 --height 40"
    "PostnetZip|--text|60601|--width 300 --height 40"
    "PostNetZipPlus4|--text|331011482|--width 400 --height 40"
    "Postnet11|--text|10001972201|--width 500 --height 40"
    "EAN|--text|590123412345|--width 200 --height 120"
    "EAN8|--text|9638507|--width 150 --height 100"
    "EAN8|--text|96385074|--width 300 --height 200 --magnification 2"
    "EAN13|--text|400638133393|--width 200 --height 120"
    "EAN13|--text|4006381333931|--width 400 --height 250 --magnification 1.5"
    "UPCA|--text|03600029145|--width 200 --height 120"
    "FIMA|--text||--width 60 --height 60"
    "FIMB|--text||--width 60 --height 60"
    "FIMC|--text||--width 60 --height 60"
  )
  local i=0 entry type option text sizes dpi
  for entry in "${set[@]}"; do
    IFS='|' read -r type option text sizes <<<"$entry"
    i=$((i + 1))
    for dpi in 96 203 300 600; do
      # shellcheck disable=SC2086 # the sizes are options, split on purpose
      "$barcd" render --type "$type" "$option" "$text" $sizes --dpi "$dpi" \
        -o "$out/png/$i-$type-$dpi.png" 2>/dev/null || echo "render failed: $entry at $dpi" >&2
    done
    # shellcheck disable=SC2086
    "$barcd" render --type "$type" "$option" "$text" $sizes --dpi 300 --own-canvas \
      -o "$out/png/$i-$type-own.png" 2>/dev/null || true
    # shellcheck disable=SC2086
    "$barcd" render --type "$type" "$option" "$text" $sizes --dpi 600 \
      -o "$out/pdf-$i-$type.pdf" 2>/dev/null || echo "render failed: $entry as PDF" >&2
  done
  (
    cd "$out/examples"
    for r in labels-a4 parcels-letter gallery; do
      "$barcd" report "$r.json" -o "../pdf-report-$r.pdf" --dpi 600 --quiet >/dev/null
      "$barcd" report "$r.json" -o "../png/report-$r-%03d.png" --dpi 150 --quiet >/dev/null
      "$barcd" report "$r.json" --design "../png/design-$r.png" --quiet >/dev/null
    done
    for rec in 1 2 3; do
      "$barcd" form label-form.json --record "$rec" -o "../png/form-$rec.png" >/dev/null
    done
  )
  local pdf
  for pdf in "$out"/pdf-*.pdf; do
    pdftoppm -r 300 -png "$pdf" "$out/png/$(basename "$pdf" .pdf)"
  done
}

if [ "${1:-}" = "--render" ]; then
  render_set "$2" "$3" "$4"
  exit 0
fi

base=${1:?usage: tools/render-compare.sh BASE-REVISION-OR-BUILD [BUILD]}
build=${2:-build}
[ -x "$build/cli/barcd" ] || { echo "no $build/cli/barcd: build first" >&2; exit 1; }
build=$(cd "$build" && pwd)
tmp=$(mktemp -d)
trap 'git -C "$here" worktree remove --force "$tmp/tree" >/dev/null 2>&1 || true; rm -rf "$tmp"' EXIT

if [ -d "$base" ]; then
  base_build=$(cd "$base" && pwd)
else
  git -C "$here" worktree add --quiet --detach "$tmp/tree" "$base"
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S "$tmp/tree" -B "$tmp/tree/build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
  cmake --build "$tmp/tree/build" -j "$(nproc)" --target barcd barcd-make-sample-db >/dev/null
  base_build=$tmp/tree/build
fi

render_set "$base_build/cli/barcd" "$base_build/tools/barcd-make-sample-db" "$tmp/before"
render_set "$build/cli/barcd" "$build/tools/barcd-make-sample-db" "$tmp/after"

differ=0 same=0
for f in "$tmp/before/png"/*.png; do
  name=$(basename "$f")
  if [ ! -e "$tmp/after/png/$name" ]; then
    echo "only before: $name"; differ=$((differ + 1))
  elif cmp -s <(pixels "$f") <(pixels "$tmp/after/png/$name"); then
    same=$((same + 1))
  else
    echo "differs: $name"; differ=$((differ + 1))
  fi
done
for f in "$tmp/after/png"/*.png; do
  [ -e "$tmp/before/png/$(basename "$f")" ] || { echo "only after: $(basename "$f")"; differ=$((differ + 1)); }
done
echo "$same pictures the same, $differ different"
[ "$differ" -eq 0 ]
