#!/usr/bin/env bash
# Installs the Debian packages a step needs, only those not yet present.
#   tools/install-deps.sh build   compiler, CMake and the libraries
#   tools/install-deps.sh test    the above, plus GoogleTest, Google Benchmark, the tools the
#                                 tests read and compare with, the test printers (ippeveprinter
#                                 with the D-Bus and avahi-daemon it needs), and clang with its
#                                 sanitizer and libFuzzer runtimes (make demo needs none of them)
#   tools/install-deps.sh docs    build's, plus Doxygen (make docs)
#   tools/install-deps.sh package build's, plus dpkg-dev (make package)
set -euo pipefail

build_pkgs=(cmake g++ make pkg-config libcairo2-dev libpng-dev libfontconfig-dev libsqlite3-dev
            libfreetype-dev nlohmann-json3-dev libcli11-dev fonts-liberation2 libsdl2-dev
            libcups2-dev libdeflate-dev)
test_pkgs=(libgtest-dev libgmock-dev libbenchmark-dev zbar-tools zxing-cpp-tools zint
           poppler-utils xvfb xdotool libxfixes-dev time libxml2-utils librsvg2-bin pngcheck netpbm
           clang-14 libclang-rt-14-dev cups-ipp-utils avahi-daemon dbus man-db python3 dpkg-dev
           doxygen)
# make docs: the API reference; make package: the .deb's library dependencies.
docs_pkgs=(doxygen)
package_pkgs=(dpkg-dev)

case "${1:-build}" in
  build) wanted=("${build_pkgs[@]}") ;;
  test) wanted=("${build_pkgs[@]}" "${test_pkgs[@]}") ;;
  docs) wanted=("${build_pkgs[@]}" "${docs_pkgs[@]}") ;;
  package) wanted=("${build_pkgs[@]}" "${package_pkgs[@]}") ;;
  *) echo "usage: $0 build|test|docs|package" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
