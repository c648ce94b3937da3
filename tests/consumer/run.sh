#!/usr/bin/env bash
# Installs a build into a temporary prefix and builds the consumer project against it, once
# through find_package(barcd) and once with the flags pkg-config gives for barcd.pc; each
# program must draw an EAN-13 that reads back (when zbarimg is there): linked with the
# package, or linked with the host layer only and loading the installed package.
#   run.sh <build dir> <work dir> [cmake] [c++ compiler]
set -euo pipefail
build=${1:?build directory}
work=${2:?work directory}
cmake=${3:-cmake}
cxx=${4:-c++}
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix

fail() { echo "consumer: $*" >&2; exit 1; }

# shellcheck source=programs.sh
source "$here/programs.sh"

check_png() {  # the program, the PNG it writes, more arguments
  "$@" || fail "$1 failed"
  [ -s "$2" ] || fail "$1 wrote no $2"
  reads "4006381333931 " "$2"
}

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }
for f in include/barcd/Barcd4/PrintBarcode.h include/barcd/platform/graphics/Canvas.h \
         bin/barcd; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
# The library folder may be lib/ or a multiarch one below it.
package=$(find "$prefix" -name libbarcd-package.so | head -n 1)
[ -n "$package" ] || fail "not installed: libbarcd-package.so"
exported=$(nm -D --defined-only "$package")
for entry in Initialize Finalize GetPackageInfoTable; do
  grep -qE " T $entry\$" <<<"$exported" || fail "$package does not export $entry"
done
# Each library exports its public API only (clang reads the installed headers).
clang=$(command -v clang++ || command -v clang++-14 || true)
if [ -n "$clang" ] && command -v python3 >/dev/null; then
  python3 "$here/check_exports.py" "$prefix" "$clang" || fail "a library exports more than its API"
fi
pc=$(find "$prefix" -name barcd.pc -path '*/pkgconfig/*' | head -n 1)
for lib in graphics platform data streaming report render; do
  [ -e "$(dirname "$pc")/barcd-$lib.pc" ] || fail "not installed: barcd-$lib.pc"
done
for private in graphics/FontsCairo.h data/SQLiteSupport.h; do
  [ ! -e "$prefix/include/barcd/platform/$private" ] || fail "a private header is installed: $private"
done
config=$(find "$prefix" -name barcdConfig.cmake | head -n 1)
[ -n "$pc" ] || fail "not installed: barcd.pc"
[ -n "$config" ] || fail "not installed: barcdConfig.cmake"
[ -e "$(dirname "$config")/barcdConfigVersion.cmake" ] || fail "not installed: the version file"
if grep -rqE 'CLI11|nlohmann' "$(dirname "$config")" "$pc"; then
  fail "the installed package mentions the command line's libraries"
fi

# CMake: find_package(barcd) from the prefix.
"$cmake" -S "$here" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" ||
  { cat "$work/configure.log" >&2; fail "configuring the consumer failed"; }
"$cmake" --build "$work/cmake-build" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; fail "building the consumer failed"; }
check_png "$work/cmake-build/draw_ean13" "$work/cmake.png"
check_png "$work/cmake-build/draw_ean13_all" "$work/cmake-all.png"
check_png "$work/cmake-build/load_package" "$work/cmake-loaded.png"

# An unknown component is refused, naming the ones there are.
mkdir -p "$work/unknown"
printf 'cmake_minimum_required(VERSION 3.25)\nproject(u LANGUAGES CXX)\nfind_package(barcd 0.2 REQUIRED COMPONENTS graphics gizmo)\n' \
  >"$work/unknown/CMakeLists.txt"
if "$cmake" -S "$work/unknown" -B "$work/unknown/build" -DCMAKE_PREFIX_PATH="$prefix" \
     >"$work/unknown.log" 2>&1; then
  fail "find_package(barcd COMPONENTS gizmo) was taken"
fi
grep -q "no component gizmo in barcd" "$work/unknown.log" ||
  { cat "$work/unknown.log" >&2; fail "the refusal does not name the component"; }

# The build tree is a package too.
"$cmake" -S "$here" -B "$work/tree-build" -Dbarcd_DIR="$(cd "$build" && pwd)" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release >"$work/tree-configure.log" ||
  { cat "$work/tree-configure.log" >&2; fail "configuring against the build tree failed"; }
"$cmake" --build "$work/tree-build" --target draw_ean13 >"$work/tree-build.log" 2>&1 ||
  { cat "$work/tree-build.log" >&2; fail "building against the build tree failed"; }
check_png "$work/tree-build/draw_ean13" "$work/tree.png"

# pkg-config: the same programs compiled with the flags barcd.pc gives (and a run path to the
# prefix's libraries, as a program installed outside the system's folders needs).
flags=$(PKG_CONFIG_PATH="$(dirname "$pc")" pkg-config --cflags --libs barcd) ||
  fail "pkg-config knows no barcd in $prefix"
rpath=-Wl,-rpath,$(dirname "$package")
# CXXFLAGS and LDFLAGS as CMake takes them from the environment (a sanitizer build sets them).
# shellcheck disable=SC2086  # the flags are words
"$cxx" -std=c++20 -Wall -Wextra -Wpedantic ${CXXFLAGS:-} "$here/main.cpp" -o "$work/draw_ean13_pc" \
  $flags "$rpath" ${LDFLAGS:-} || fail "compiling with pkg-config's flags failed: $flags"
check_png "$work/draw_ean13_pc" "$work/pkg-config.png"
# The host layer alone: barcd-platform.pc names no package.
host_flags=$(PKG_CONFIG_PATH="$(dirname "$pc")" pkg-config --cflags --libs barcd-platform) ||
  fail "pkg-config knows no barcd-platform in $prefix"
case " $host_flags " in *barcd-package*) fail "barcd-platform links the package: $host_flags" ;; esac
# shellcheck disable=SC2086
"$cxx" -std=c++20 -Wall -Wextra -Wpedantic ${CXXFLAGS:-} "$here/../../examples/cpp/load-package/load_package.cpp" -o "$work/load_package_pc" \
  $host_flags "$rpath" ${LDFLAGS:-} || fail "compiling load_package with pkg-config's flags failed: $host_flags"
check_png "$work/load_package_pc" "$work/pkg-config-loaded.png" "$package"
# The examples a developer copies, each a project of its own finding barcd with the README's
# find_package line, built against the installed tree; what they draw is read back.
examples=$here/../../examples/cpp
snippet=$(grep -m 1 '^find_package(barcd ' "$here/../../README.md") ||
  fail "the README shows no find_package(barcd) line"
for example in one-symbol label-report load-package; do
  grep -qxF "$snippet" "$examples/$example/CMakeLists.txt" ||
    fail "the example $example does not find barcd with the README's line: $snippet"
  build_project "$examples/$example" "$work/ex-$example" "the example $example"
done
check_png "$work/ex-load-package/load_package" "$work/ex-loaded.png"
label_report "$work/ex-label-report/label_report" "$work/labels"

# The README's C++ program and CMake lines, as printed, make a project that draws an EAN-13.
readme=$here/../../README.md
mkdir -p "$work/readme"
awk '/^```cpp$/ { inside = 1; block = ""; next }
     inside && /^```$/ { inside = 0; if (block ~ /barcd\/Barcode\.h/) { printf "%s", block; exit } }
     inside { block = block $0 "\n" }' "$readme" >"$work/readme/app.cpp"
grep -q 'barcd::Render(' "$work/readme/app.cpp" || fail "the README shows no barcd::Render program"
{
  printf 'cmake_minimum_required(VERSION 3.25)\nproject(readme LANGUAGES CXX)\n'
  printf 'add_executable(app app.cpp)\n'
  printf 'target_compile_options(app PRIVATE -Wall -Wextra -Wpedantic -Werror)\n'
  awk '/^```cmake$/ { inside = 1; next } inside && /^```$/ { exit } inside' "$readme"
} >"$work/readme/CMakeLists.txt"
grep -qxF "$snippet" "$work/readme/CMakeLists.txt" ||
  fail "the README's CMake lines are not its find_package line"
build_project "$work/readme" "$work/readme/build" "the README's program, as printed,"
(cd "$work/readme" && build/app >app.log 2>&1) ||
  { cat "$work/readme/app.log" >&2; fail "the README's program failed"; }
reads "4006381333931 " "$work/readme/ean13.png"
grep -q 'SVG: [1-9][0-9]* bytes' "$work/readme/app.log" ||
  fail "the README's program made no SVG bytes"
# Its defaults are barcd's: the installed barcd writes the same file.
"$prefix/bin/barcd" render --type EAN13 --text 400638133393 --dpi 300 -o "$work/readme/barcd.png"
cmp -s "$work/readme/ean13.png" "$work/readme/barcd.png" ||
  fail "barcd::Render and barcd render write different files for the same EAN-13"

# one_symbol: the same EAN-13 as a PNG and an SVG (read once rasterised), through
# barcd::Render; once more compiled with barcd-render.pc's flags.
one_symbol "$work/ex-one-symbol/one_symbol" "$work/one-symbol"
render_flags=$(PKG_CONFIG_PATH="$(dirname "$pc")" pkg-config --cflags --libs barcd-render) ||
  fail "pkg-config knows no barcd-render in $prefix"
# shellcheck disable=SC2086
"$cxx" -std=c++20 -Wall -Wextra -Wpedantic ${CXXFLAGS:-} "$examples/one-symbol/one_symbol.cpp" \
  -o "$work/one_symbol_pc" $render_flags "$rpath" ${LDFLAGS:-} ||
  fail "compiling one_symbol with pkg-config's flags failed: $render_flags"
one_symbol "$work/one_symbol_pc" "$work/one-symbol-pc"

echo "consumer: find_package(barcd) and pkg-config both build programs that draw EAN-13," \
     "linked with the package or barcd-render, or loading the package; the examples too"
