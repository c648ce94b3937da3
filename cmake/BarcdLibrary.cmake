# How barcd's libraries are declared. Each layer's CMakeLists.txt names a library, its sources
# and what it links; this file gives every library the same shape:
#
#   barcd_add_library(data
#     SOURCES data/Database.cpp data/DataSet.cpp
#     PUBLIC barcd::platform
#     PRIVATE SQLite::SQLite3)
#
# makes the static library barcd_data, linked by others as barcd::data, with
#   - includes written from the project root ("platform/graphics/Canvas.h"), in the build tree
#     and, once installed, under <prefix>/include/barcd (and <prefix>/include, for
#     <barcd/platform/graphics/Canvas.h>),
#   - the project's warnings, for its own sources only,
#   - its headers (the *.h next to its sources, and in HEADER_DIRS) installed under
#     <prefix>/include/barcd/<folder>, and the library exported as barcd::data.
# INTERNAL libraries (the command line's) are neither installed nor exported.
# Declare libraries lowest layer first: barcd.pc links them in the reverse order.

include(GNUInstallDirs)

set(BARCD_WARNINGS -Wall -Wextra -Wpedantic)

# The project's warnings on one target's own sources.
function(barcd_set_warnings target)
  target_compile_options(${target} PRIVATE ${BARCD_WARNINGS})
endfunction()

function(barcd_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "INTERNAL" "" "SOURCES;HEADER_DIRS;PUBLIC;PRIVATE")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "barcd_add_library(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "barcd_add_library(${name}): no SOURCES")
  endif()

  set(target barcd_${name})
  add_library(${target} STATIC ${arg_SOURCES})
  add_library(barcd::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/barcd>)
  target_link_libraries(${target} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  barcd_set_warnings(${target})
  if(arg_INTERNAL)
    return()
  endif()

  # Headers: every *.h in the folders of the sources, kept at their place below the root.
  set(header_dirs ${arg_HEADER_DIRS})
  foreach(source ${arg_SOURCES})
    get_filename_component(dir ${source} DIRECTORY)
    if(dir STREQUAL "")
      set(dir .)
    endif()
    list(APPEND header_dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES header_dirs)
  foreach(dir ${header_dirs})
    get_filename_component(abs_dir "${dir}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(GLOB headers CONFIGURE_DEPENDS "${abs_dir}/*.h")
    if(headers)
      file(RELATIVE_PATH rel_dir ${PROJECT_SOURCE_DIR} "${abs_dir}")
      install(FILES ${headers}
              DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/barcd/${rel_dir})
    endif()
  endforeach()

  install(TARGETS ${target} EXPORT barcdTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY BARCD_INSTALLED_LIBRARIES ${target})
endfunction()
