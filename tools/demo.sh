#!/usr/bin/env bash
# The main job on the embedded sample, with the built tool: the sample database, the example
# reports, a label sheet of the parcels, a batch of PNGs, and the gallery of every type;
# then where each is, one line per group.
#   tools/demo.sh BARCD [OUT] [BARCD-MAKE-SAMPLE-DB]
set -euo pipefail
barcd=${1:?path to barcd}
out=${2:-out}
make_db=${3:-}
examples="$(cd "$(dirname "$0")/.." && pwd)/examples"
mkdir -p "$out"
made=()  # where each output is and what it is, a line per group

if [ -n "$make_db" ]; then
  rm -f "$out/sample.db"
  "$make_db" "$examples/sample.sql" "$out/sample.db"
  made+=("$out/sample.db: the sample database (products and parcels, from examples/sample.sql)")
  db=("--db" "$out/sample.db")

  checked=$("$barcd" check "${db[@]}" --table products --field code --type-field barcode_type \
    --quiet || true)
  rm -rf "$out/products"
  "$barcd" batch "${db[@]}" --table products --field code --type-field barcode_type \
    --caption-field name --dpi 300 --out-dir "$out/products" --name '{id}-{code}.png' --quiet
  products="$out/products/{id}-{code}.png: $(ls "$out/products" | wc -l) files, a product each"
  products+=" with its name (checked first: $(printf '%s\n' "$checked" | tail -1))"

  # Standard error is not a terminal here: the summary line, without the timing.
  sheet=$("$barcd" batch "${db[@]}" --table parcels --field itf14 --type ITF14 \
    --caption-field destination --pdf "$out/parcel-labels.pdf" --sheet letter-2x5 2>&1)
  sheet="$(printf '%s\n' "$sheet" | tail -1 | sed 's/ in [0-9.]* s, .*//') (parcel labels)"

  # The example reports read ../out/sample.db from examples/: the database just built when
  # OUT is the project's out/ folder.
  if [ "$(cd "$out" && pwd)" = "$(cd "$examples/.." && pwd)/out" ]; then
    labels=$("$barcd" report "$examples/labels-a4.json" -o "$out/labels-a4.pdf" \
      --design "$out/labels-a4-design.png")
    made+=("$labels (the A4 label report; its design view $out/labels-a4-design.png)")
    parcels=$("$barcd" report "$examples/parcels-letter.json" -o "$out/parcels-letter.pdf")
    made+=("$parcels (the Letter parcel report)")
  else
    made+=("the example reports read examples/../out/sample.db: not printed for $out")
  fi
  made+=("$sheet" "$products")
fi

# The fifteen types, each with a text it draws, at the sizes barcd gives them.
gallery=(
  "Code39|--text|CODE 39|"
  "Interleaved2Of5|--text|0123456789|"
  "Code128|--text|Code 128|"
  "PostNet|--text|02108|"
  "PostnetZip|--text|60601|"
  "PostNetZipPlus4|--text|331011482|"
  "Postnet11|--text|10001972201|"
  "EAN|--text|590123412345|"
  "EAN8|--text|9638507|"
  "EAN13|--text|400638133393|"
  "ITF14|--text|1540014128875|"
  "FIMA|--text||"
  "FIMB|--text||"
  "FIMC|--text||"
  "EAN128|--gs1|[01]12345678901231[17]251231[10]ABC123|"
)
mkdir -p "$out/gallery"
for entry in "${gallery[@]}"; do
  IFS='|' read -r type option text sizes <<<"$entry"
  for ext in png svg; do
    # shellcheck disable=SC2086 # the sizes are options, split on purpose
    "$barcd" render --type "$type" "$option" "$text" $sizes --dpi 300 -o "$out/gallery/$type.$ext"
  done
done
made+=("$out/gallery/{Code39,...,EAN128}.{png,svg}: the fifteen types at 300 dpi")
"$barcd" report "$examples/gallery.json" -o "$out/gallery/gallery.pdf" --quiet
# A report's PNG pages are numbered; the gallery is one page.
"$barcd" report "$examples/gallery.json" --dpi 150 -o "$out/gallery/gallery-%d.png" --quiet
mv "$out/gallery/gallery-1.png" "$out/gallery/gallery.png"
made+=("$out/gallery/gallery.pdf, gallery.png: all fifteen at true size with their names")

# Single symbols in each format.
samples=()
render() {  # name, then the options
  local name=$1; shift
  for ext in png svg pdf; do
    "$barcd" render "$@" -o "$out/$name.$ext"
  done
  samples+=("$name")
}
render code39 --type Code39 --text "CODE 39-2026" --hrt --dpi 300
render ean13 --type EAN13 --text 400638133393 --dpi 300
render upca --type UPCA --text 03600029145 --dpi 300
render ean128 --gs1 '[01]12345678901231[17]251231[10]ABC123' --dpi 300
made+=("$out/{$(IFS=,; echo "${samples[*]}")}.{png,svg,pdf}: single symbols in each format")

echo "barcd's demo made:"
for line in "${made[@]}"; do echo "  $line"; done
