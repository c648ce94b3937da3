#!/usr/bin/env bash
# Renders sample symbols with the built tool into a folder.
set -euo pipefail
barcd=${1:?path to barcd}
out=${2:-out}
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
