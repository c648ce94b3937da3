#!/usr/bin/env bash
# barcd built with static libraries (-DBUILD_SHARED_LIBS=OFF), installed into a prefix, and the
# examples that link the components built against it: one-symbol and label-report through
# find_package(barcd) with the README's line, one-symbol once more with the flags of
# `pkg-config --static barcd-render`. Each program must need no barcd library at run time,
# and what it draws must read back. (load-package loads the package at run time, which a
# static build cannot; the installed barcd is run instead.)
# Not part of make test: the static build compiles the libraries and barcd a second time.
#   tools/consumer-static.sh [BUILD] [JOBS]     BUILD: build-static by default; kept, so a
#                                               second run only builds what changed
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-static}
mkdir -p "$build"
build=$(cd "$build" && pwd)  # the examples are configured from folders of their own
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
work=$build/consumer
prefix=$work/prefix
fail() { echo "consumer-static: $*" >&2; exit 1; }
# shellcheck source=../tests/consumer/programs.sh
source "$root/tests/consumer/programs.sh"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
  -DBARCD_BUILD_TESTS=OFF -DBARCD_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

libdir=$(dirname "$(find "$prefix" -name libbarcd-package.a | head -n 1)")
[ "$libdir" != . ] || fail "not installed: libbarcd-package.a"
for lib in graphics platform data streaming report render; do
  [ -e "$libdir/libbarcd_$lib.a" ] || fail "not installed: libbarcd_$lib.a"
done
if find "$prefix" -name 'libbarcd*.so*' | grep .; then
  fail "a static build installed shared libraries"
fi

linked_statically() {  # the program
  if readelf -d "$1" | grep -E 'NEEDED.*libbarcd'; then
    fail "$1 needs a barcd library at run time"
  fi
}

"$prefix/bin/barcd" --version >"$work/version.txt" || fail "the installed barcd does not run"
linked_statically "$prefix/bin/barcd"

examples=$root/examples/cpp
snippet=$(grep -m 1 '^find_package(barcd ' "$root/README.md")
for example in one-symbol label-report; do
  grep -qxF "$snippet" "$examples/$example/CMakeLists.txt" ||
    fail "the example $example does not find barcd with the README's line: $snippet"
  build_project "$examples/$example" "$work/ex-$example" "the example $example"
done
linked_statically "$work/ex-one-symbol/one_symbol"
one_symbol "$work/ex-one-symbol/one_symbol" "$work/one-symbol"
linked_statically "$work/ex-label-report/label_report"
label_report "$work/ex-label-report/label_report" "$work/labels"

# pkg-config --static: the libraries' Requires.private and Libs.private are what a static
# link needs.
flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --static --cflags --libs barcd-render) ||
  fail "pkg-config knows no barcd-render in $prefix"
# shellcheck disable=SC2086  # the flags are words
c++ -std=c++20 -Wall -Wextra -Wpedantic "$examples/one-symbol/one_symbol.cpp" \
  -o "$work/one_symbol_pc" $flags || fail "linking with pkg-config --static's flags failed: $flags"
linked_statically "$work/one_symbol_pc"
one_symbol "$work/one_symbol_pc" "$work/one-symbol-pc"

echo "consumer-static: $(head -n 1 "$work/version.txt"); one-symbol and label-report link" \
     "barcd statically (find_package and pkg-config --static) and draw symbols that read back"
