# Third-party libraries that barcd's installed libraries link against. The build includes this
# file (each one required), and so does the installed barcdConfig.cmake, which looks only for
# those marked INTERFACE: the libraries are shared and bring their own dependencies, except
# the ones their interface hands on to a program. The pkg-config modules named here are
# barcd.pc's Requires.private. A new third-party library of an installed library goes here;
# one only the command line or the tests use does not.
#
#   barcd_find_package(<Package> [INTERFACE] [<find_package arguments>] [PKG_CONFIG <module>...])
#   barcd_pkg_check_modules(<PREFIX> <module>...)    target PkgConfig::<PREFIX>
#
# Prefixes carry BARCD_ so that a consumer's own pkg_check_modules variables stay untouched.

barcd_find_package(Threads INTERFACE)
barcd_find_package(PNG PKG_CONFIG libpng)
barcd_pkg_check_modules(BARCD_CAIRO cairo cairo-pdf cairo-svg cairo-ft)
barcd_pkg_check_modules(BARCD_FONTCONFIG fontconfig freetype2)
barcd_pkg_check_modules(BARCD_SQLITE3 sqlite3)
# libcups (print queues: IPP, CUPS destinations, PWG raster) ships no pkg-config module in
# Debian; CMake's FindCups finds it, and barcd.pc does without it, as the library is shared.
barcd_find_package(Cups)
