#!/usr/bin/env bash
# Renders sample symbols with the built tool into a folder and, given the sample database
# maker, builds the sample database there.
#   tools/demo.sh BARCD [OUT] [BARCD-MAKE-SAMPLE-DB]
set -euo pipefail
barcd=${1:?path to barcd}
out=${2:-out}
make_db=${3:-}
examples="$(cd "$(dirname "$0")/.." && pwd)/examples"
mkdir -p "$out"

render() {  # name, then the options
  local name=$1; shift
  for ext in png svg pdf; do
    "$barcd" render "$@" -o "$out/$name.$ext"
  done
  echo "  $out/$name.{png,svg,pdf}"
}

echo "Rendering samples into $out/:"
render code39 --type Code39 --text "CODE 39-2026" --width 420 --height 90 --dpi 300
render interleaved2of5 --type Interleaved2Of5 --text 1234567890 --width 300 --height 90 --dpi 300
render itf14 --type ITF14 --text 1540014128875 --width 380 --height 110 --dpi 300
render code128 --type Code128 --text "Code 128 / 2026" --dpi 300
render ean128 --gs1 '[01]12345678901231[17]251231[10]ABC123' --magnification 0.4 --dpi 300
render ean13 --type EAN13 --text 400638133393 --dpi 300
render upca --type UPCA --text 03600029145 --dpi 300
render ean8 --type EAN8 --text 9638507 --dpi 300
render postnet --type PostNetZipPlus4 --text 123456789 --dpi 300
render fima --type FIMA --text "" --dpi 300

if [ -n "$make_db" ]; then
  rm -f "$out/sample.db"
  "$make_db" "$examples/sample.sql" "$out/sample.db"
  echo "Sample database: $out/sample.db (tables products and parcels, from $examples/sample.sql)"
  echo "From the sample database:"
  render product-6 --db "$out/sample.db" --sql "SELECT code FROM products WHERE id = :id" \
    --param id=6 --field code --type EAN13 --dpi 300
  render parcel-1 --db "$out/sample.db" --table parcels --field itf14 --record 1 \
    --type ITF14 --width 380 --height 110 --dpi 300
  echo "Every product, checked, then one PNG each with its name under it:"
  "$barcd" check --db "$out/sample.db" --table products --field code --type-field barcode_type \
    --quiet | sed 's/^/  /'
  rm -rf "$out/products"
  "$barcd" batch --db "$out/sample.db" --table products --field code \
    --type-field barcode_type --caption-field name --dpi 300 \
    --out-dir "$out/products" --name '{id}-{code}.png' --quiet
  echo "  $out/products/{id}-{code}.png ($(ls "$out/products" | wc -l) files)"
  # The example reports read ../out/sample.db from examples/: the database just built when
  # OUT is the project's out/ folder.
  if [ "$(cd "$out" && pwd)" = "$(cd "$examples/.." && pwd)/out" ]; then
    echo "Reports over the sample database:"
    "$barcd" report "$examples/labels-a4.json" -o "$out/labels-a4.pdf" \
      --design "$out/labels-a4-design.png"
    "$barcd" report "$examples/parcels-letter.json" -o "$out/parcels-letter.pdf"
  else
    echo "The example reports read examples/../out/sample.db: not printed for $out"
  fi
fi
