# How barcd's libraries are declared. Each layer's CMakeLists.txt names a library, its kind,
# its sources and what it links; this file gives every library of a kind the same shape:
#
#   barcd_add_library(data SHARED
#     SOURCES data/Database.cpp data/DataSet.cpp
#     PUBLIC barcd::platform
#     PRIVATE SQLite::SQLite3)
#
# Kinds:
#   SHARED    the host layer and the package: the shared library libbarcd_<name>.so (or
#             OUTPUT_NAME), linked by others as barcd::<name>, installed and exported. There
#             is one copy of its code and state in a process, whoever links or loads it.
#   PACKAGED  the components: an object library barcd_<name> whose objects go into the
#             package (Barreg4/) and nowhere else; everything else links the package. Its
#             headers are installed, the library itself is not.
#   INTERNAL  the command line's: a static library, neither installed nor exported.
# Every library gets
#   - includes written from the project root ("platform/graphics/Canvas.h"), in the build tree
#     and, once installed, under <prefix>/include/barcd (and <prefix>/include, for
#     <barcd/platform/graphics/Canvas.h>),
#   - the project's warnings, for its own sources only,
#   - unless INTERNAL, its headers (the *.h next to its sources, and in HEADER_DIRS) installed
#     under <prefix>/include/barcd/<folder>.
# Declare libraries lowest layer first: barcd.pc links them in the reverse order.

include(GNUInstallDirs)

set(BARCD_WARNINGS -Wall -Wextra -Wpedantic)

# The project's warnings on one target's own sources.
function(barcd_set_warnings target)
  target_compile_options(${target} PRIVATE ${BARCD_WARNINGS})
endfunction()

# Installed shared libraries find each other next to themselves; the build tree keeps CMake's
# own run path to the build folders.
set(BARCD_LIBRARY_RPATH "$ORIGIN")
file(RELATIVE_PATH _barcd_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set(BARCD_PROGRAM_RPATH "$ORIGIN/${_barcd_bin_to_lib}")

# Code of a module that may be loaded and unloaded again: no symbol may keep it loaded for good.
# GCC gives static data of inline functions a binding (STB_GNU_UNIQUE) that does: a package
# loaded by a host that does not link its host libraries brings them in with it, they bind
# to the package, and one such symbol in any of them pins them all.
function(barcd_set_unloadable target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fno-gnu-unique)
  endif()
endfunction()

# An installed program finds barcd's libraries from its own place (bin/../lib).
function(barcd_set_program_rpath target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${BARCD_PROGRAM_RPATH}")
endfunction()

function(barcd_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SHARED;PACKAGED;INTERNAL" "OUTPUT_NAME"
                        "SOURCES;HEADER_DIRS;PUBLIC;PRIVATE")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "barcd_add_library(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "barcd_add_library(${name}): no SOURCES")
  endif()
  set(kinds 0)
  foreach(kind SHARED PACKAGED INTERNAL)
    if(arg_${kind})
      math(EXPR kinds "${kinds} + 1")
    endif()
  endforeach()
  if(NOT kinds EQUAL 1)
    message(FATAL_ERROR "barcd_add_library(${name}): give one of SHARED, PACKAGED, INTERNAL")
  endif()

  set(target barcd_${name})
  if(arg_SHARED)
    add_library(${target} SHARED ${arg_SOURCES})
    add_library(barcd::${name} ALIAS ${target})
    set_target_properties(${target} PROPERTIES
      EXPORT_NAME ${name}
      VERSION ${PROJECT_VERSION}
      # 0.x: a new minor version may change the interface.
      SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
      INSTALL_RPATH "${BARCD_LIBRARY_RPATH}")
    if(arg_OUTPUT_NAME)
      set_target_properties(${target} PROPERTIES OUTPUT_NAME ${arg_OUTPUT_NAME})
    endif()
    # Every symbol a shared library uses is resolved when it is linked, not when loaded;
    # except in clang's sanitizer builds, whose runtimes only the programs link.
    if(NOT (BARCD_SANITIZE_FLAGS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
      target_link_options(${target} PRIVATE LINKER:--no-undefined)
    endif()
    barcd_set_unloadable(${target})
  elseif(arg_PACKAGED)
    # No barcd:: name: only the package links these.
    add_library(${target} OBJECT ${arg_SOURCES})
    barcd_set_unloadable(${target})
  else()
    add_library(${target} STATIC ${arg_SOURCES})
    add_library(barcd::${name} ALIAS ${target})
  endif()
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
    string(FIND "${abs_dir}/" "${PROJECT_BINARY_DIR}/" in_build)
    if(in_build EQUAL 0)
      continue()  # generated sources
    endif()
    file(RELATIVE_PATH rel_dir ${PROJECT_SOURCE_DIR} "${abs_dir}")
    file(GLOB headers CONFIGURE_DEPENDS "${abs_dir}/*.h")
    if(headers)
      install(FILES ${headers}
              DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/barcd/${rel_dir})
    endif()
  endforeach()
  if(arg_PACKAGED)
    return()
  endif()

  install(TARGETS ${target} EXPORT barcdTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY BARCD_INSTALLED_LIBRARIES ${target})
endfunction()
