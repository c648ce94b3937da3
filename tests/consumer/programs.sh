# shellcheck shell=bash
# Running the consumer programs and reading back what they drew, with each decoder there is
# (zbarimg, ZXingReader); sourced by the scripts that build them, which define fail.

# Configures and builds a CMake project against the installed tree in $prefix (with $cmake
# and $cxx when set); its log beside the build folder.
build_project() {  # the source folder, the build folder, what it is (for the failure)
  "${cmake:-cmake}" -S "$1" -B "$2" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="${cxx:-c++}" -DCMAKE_BUILD_TYPE=Release >"$2.log" 2>&1 &&
    "${cmake:-cmake}" --build "$2" >>"$2.log" 2>&1 ||
    { cat "$2.log" >&2; fail "$3 does not build"; }
}

# The texts each decoder there is reads in images, sorted, one line: "<decoder>: <texts>".
decoded() {  # the images
  if command -v zbarimg >/dev/null; then
    echo "zbarimg: $(zbarimg --quiet --raw "$@" | sort | tr '\n' ' ')"
  fi
  if command -v ZXingReader >/dev/null; then
    echo "ZXingReader: $(ZXingReader -1 "$@" | sed -n 's/^.* "\(.*\)"$/\1/p' | sort | tr '\n' ' ')"
  fi
}

reads() {  # the texts the images must hold (sorted, each followed by a space), the images
  local want=$1 line
  shift
  while IFS= read -r line; do
    [ "${line#*: }" = "$want" ] || fail "$* read by ${line%%: *} as '${line#*: }', not '$want'"
  done < <(decoded "$@")
}

# one_symbol (examples/cpp/one-symbol): its EAN-13 as a PNG and an SVG, read once rasterised.
one_symbol() {  # the program, the files' path without extension
  "$1" "$2" >"$2.log" 2>&1 || { cat "$2.log" >&2; fail "$1 failed"; }
  [ -s "$2.png" ] && [ -s "$2.svg" ] || fail "$1 wrote no $2.png and $2.svg"
  grep -q '<svg' "$2.svg" || fail "$2.svg is no SVG"
  reads "4006381333931 " "$2.png"
  if command -v rsvg-convert >/dev/null; then
    rsvg-convert -d 300 -p 300 -b white -o "$2.svg.png" "$2.svg" ||
      fail "rsvg-convert cannot read $2.svg"
    reads "4006381333931 " "$2.svg.png"
  fi
}

# label_report (examples/cpp/label-report): a sheet of five EAN-13 labels as a PDF, read
# once rasterised.
label_report() {  # the program, the PDF's path without extension
  "$1" "$2.pdf" >"$2.log" 2>&1 || { cat "$2.log" >&2; fail "$1 failed"; }
  [ -s "$2.pdf" ] || fail "$1 wrote no $2.pdf"
  if command -v pdftoppm >/dev/null; then
    pdftoppm -r 200 -png "$2.pdf" "$2"
    reads "4006381333931 4012345678901 5012345678900 5901234123457 8003108918194 " "$2"-*.png
  fi
}
