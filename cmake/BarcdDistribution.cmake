# What reaches people besides the build: the API reference (make docs, Doxygen) and a Debian
# package (cpack -G DEB, make package) with the libraries, their headers, the CMake and
# pkg-config files, barcd, its manual page and completion.

# ---- the API reference, from the installed headers' comments
find_package(Doxygen QUIET)
if(DOXYGEN_FOUND)
  # The headers' // comments, read as Doxygen's.
  set(BARCD_DOXYGEN_FILTER "awk -f ${PROJECT_SOURCE_DIR}/docs/doxygen-filter.awk")
  set(BARCD_DOXYGEN_OUTPUT ${PROJECT_BINARY_DIR}/docs)
  # What is installed and nothing else: the private headers stay out.
  get_property(headers GLOBAL PROPERTY BARCD_PUBLIC_HEADERS)
  list(SORT headers)
  list(TRANSFORM headers PREPEND "\"")
  list(TRANSFORM headers APPEND "\"")
  list(JOIN headers " \\\n    " BARCD_DOXYGEN_HEADERS)
  configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${PROJECT_BINARY_DIR}/Doxyfile @ONLY)
  add_custom_target(docs
    COMMAND ${DOXYGEN_EXECUTABLE} ${PROJECT_BINARY_DIR}/Doxyfile
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "API reference in ${BARCD_DOXYGEN_OUTPUT}/html"
    VERBATIM)
endif()

# The licence and the changelog beside the package's other documents.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# ---- the Debian package
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME barcd)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The barcd developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Barcode components drawing linear symbologies, their host layer, and the barcd tool")
set(CPACK_PACKAGE_DESCRIPTION
    "TPrintBarcode and TQRBarcode draw Code 39, Interleaved 2 of 5, ITF-14, Code 128, EAN-128, \
POSTNET, EAN/UPC and FIM symbols on image, PDF and SVG canvases, on forms and in band reports. \
The package holds the shared libraries, their headers, CMake and pkg-config files, and barcd \
with its manual page and bash completion.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The barcd developers <barcd@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
# The libraries' own: found by dpkg-shlibdeps. The fonts the components pin; and, for the
# pkg-config files' Requires.private, the development packages holding those modules.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-liberation2, libcairo2-dev, libfontconfig-dev, libfreetype-dev, libpng-dev, libsqlite3-dev, libdeflate-dev")
# barcd design opens a window through SDL2, loaded when it is used.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
include(CPack)
