# Third-party libraries that barcd's installed libraries link against. The build includes this
# file (each one required), and so does the installed barcdConfig.cmake: with shared libraries
# it looks only for those marked INTERFACE, as the libraries bring their own dependencies,
# except the ones their interface hands on to a program; with static ones it looks for all.
# The pkg-config modules named here go to the Requires.private of the libraries that link
# them (barcd-<name>.pc). A new third-party library of an installed library goes here; one
# only the command line or the tests use does not.
#
#   barcd_find_package(<Package> [INTERFACE] [TARGET <target>] [PKG_CONFIG <module>...]
#                      [LIBS <flag>...] [<find_package arguments>])
#   barcd_pkg_check_modules(<PREFIX> <module>...)    target PkgConfig::<PREFIX>
#
# Prefixes carry BARCD_ so that a consumer's own pkg_check_modules variables stay untouched.
# The modules are those Debian's development packages install (libcairo2-dev, libpng-dev,
# libfontconfig-dev, libfreetype-dev, libsqlite3-dev, libdeflate-dev).

barcd_find_package(Threads INTERFACE)
barcd_find_package(PNG TARGET PNG::PNG PKG_CONFIG libpng)
barcd_pkg_check_modules(BARCD_CAIRO cairo cairo-pdf cairo-svg cairo-ft)
barcd_pkg_check_modules(BARCD_FONTCONFIG fontconfig freetype2)
barcd_pkg_check_modules(BARCD_SQLITE3 sqlite3)
barcd_pkg_check_modules(BARCD_DEFLATE libdeflate)
# libcups (print queues: IPP, CUPS destinations, PWG raster) ships no pkg-config module in
# Debian; CMake's FindCups finds it, and barcd-platform.pc names it in Libs.private.
barcd_find_package(Cups TARGET Cups::Cups LIBS -lcups)
