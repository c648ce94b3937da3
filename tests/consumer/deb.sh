#!/usr/bin/env bash
# Makes the Debian package of a build (cpack -G DEB) in a folder of its own and checks what it
# holds and needs: the libraries, headers, CMake and pkg-config files, barcd with its manual
# page and completion, the licence; the Debian packages it depends on.
#   deb.sh <build dir> <work dir> [cpack]
set -euo pipefail
build=${1:?build directory}
work=${2:?work directory}
cpack=${3:-cpack}
fail() { echo "deb: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(find "$work" -maxdepth 1 -name 'barcd_*.deb' | head -n 1)
[ -n "$deb" ] || fail "no .deb made"
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in usr/bin/barcd usr/share/man/man1/barcd.1 usr/share/bash-completion/completions/barcd \
         usr/share/doc/barcd/copyright usr/include/barcd/Barcd4/PrintBarcode.h \
         usr/include/barcd/platform/core/Version.h usr/lib/cmake/barcd/barcdConfig.cmake \
         usr/lib/cmake/barcd/barcdConfigVersion.cmake usr/lib/cmake/barcd/barcdTargets.cmake \
         usr/lib/pkgconfig/barcd.pc usr/lib/pkgconfig/barcd-graphics.pc \
         usr/lib/pkgconfig/barcd-platform.pc usr/lib/pkgconfig/barcd-report.pc \
         usr/lib/libbarcd-package.so usr/lib/libbarcd_graphics.so.0.2 \
         usr/lib/libbarcd_platform.so.0.2 usr/lib/libbarcd_data.so.0.2 \
         usr/lib/libbarcd_streaming.so.0.2 usr/lib/libbarcd_report.so.0.2 \
         usr/lib/libbarcd_render.so.0.2 usr/lib/pkgconfig/barcd-render.pc; do
  grep -qx "\./$f" <<<"$contents" || fail "the package holds no $f"
done
if grep -E 'FontsCairo\.h|SQLiteSupport\.h|CairoDrawing\.h|window/' <<<"$contents"; then
  fail "the package holds private headers"
fi
depends=$(dpkg-deb -f "$deb" Depends)
for p in libcairo2 libpng16-16 libsqlite3-0 libfontconfig1 fonts-liberation2 libcairo2-dev \
         libsqlite3-dev; do
  grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "it does not depend on $p: $depends"
done
echo "deb: $(basename "$deb") holds the libraries, headers, CMake and pkg-config files and barcd"
