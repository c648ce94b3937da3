# How barcd's libraries are declared. Each layer's CMakeLists.txt names a library, its kind,
# its sources and what it links; this file gives every library of a kind the same shape:
#
#   barcd_add_library(data SHARED
#     SOURCES data/Database.cpp data/DataSet.cpp
#     PUBLIC barcd::platform
#     PRIVATE SQLite::SQLite3
#     PRIVATE_HEADERS data/SQLiteSupport.h)
#
# Kinds:
#   SHARED    the host layer and the package: the library libbarcd_<name> (or OUTPUT_NAME),
#             shared unless BUILD_SHARED_LIBS is OFF, linked by others as barcd::<name>,
#             installed, exported and described by a pkg-config file barcd-<name>.pc (or
#             PKG_CONFIG_NAME, with PKG_CONFIG_REQUIRES added to its Requires, saying
#             DESCRIPTION). There is one
#             copy of its code and state in a process, whoever links or loads it.
#   PACKAGED  the components: an object library barcd_<name> whose objects go into the
#             package (Barreg4/) and nowhere else; everything else links the package. Its
#             headers are installed, the library itself is not.
#   INTERNAL  the command line's: a static library, neither installed nor exported.
# Every library gets
#   - includes written from the project root ("platform/graphics/Canvas.h"), in the build tree
#     and, once installed, under <prefix>/include/barcd (and <prefix>/include, for
#     <barcd/platform/graphics/Canvas.h>), and C++20 for whoever uses it,
#   - the project's warnings, for its own sources only,
#   - unless INTERNAL, symbols hidden unless their declaration says BARCD_API
#     (platform/core/Api.h), and its headers (the *.h next to its sources, and in
#     HEADER_DIRS, less PRIVATE_HEADERS) installed under <prefix>/include/barcd/<folder>;
#     ROOT_HEADERS are <barcd/NAME.h> instead, in the build tree too; the installed headers
#     are what the API reference (make docs) reads.
# Declare libraries lowest layer first.

include(GNUInstallDirs)

# In the build tree <barcd/platform/...> finds the sources as the installed tree's include
# folder finds the headers: a folder barcd/ of links to the source folders.
set(BARCD_BUILD_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
foreach(folder platform symbology Barcd4 Barqr4 Barreg4 render)
  file(MAKE_DIRECTORY ${BARCD_BUILD_INCLUDE_DIR}/barcd)
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${BARCD_BUILD_INCLUDE_DIR}/barcd/${folder}
       SYMBOLIC)
endforeach()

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

# Only what is declared BARCD_API leaves a library; the rest (helpers, private members, the
# instances of templates of the libraries it uses) stays inside it.
function(barcd_hide_symbols target)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    target_link_options(${target} PRIVATE
                        LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/barcd-exports.map)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
                 ${PROJECT_SOURCE_DIR}/cmake/barcd-exports.map)
  endif()
endfunction()

# What a pkg-config module stands for, by the target that links it: its modules go to
# Requires.private of a library linking the target, or, for a library of the system, its
# flags to Libs.private.
function(barcd_pkg_config_of target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "MODULES;LIBS")
  set_property(GLOBAL PROPERTY BARCD_PC_MODULES_${target} ${arg_MODULES})
  set_property(GLOBAL PROPERTY BARCD_PC_LIBS_${target} ${arg_LIBS})
endfunction()

# The pkg-config file's Requires, Requires.private and Libs.private of a library from what it
# links; written by barcd_install_package once every library is declared.
function(_barcd_record_pkg_config target pc_name extra_requires public private)
  set(requires ${extra_requires})
  set(requires_private)
  set(libs_private)
  foreach(scope public private)
    foreach(item ${${scope}})
      if(item MATCHES "^barcd::(.+)$")
        set(used barcd_${CMAKE_MATCH_1})
      else()
        set(used ${item})
      endif()
      if(TARGET ${used})
        get_target_property(used_pc ${used} BARCD_PC_NAME)
        if(used_pc)
          list(APPEND requires ${used_pc})  # the headers of one include the other's
          continue()
        endif()
      endif()
      get_property(modules GLOBAL PROPERTY BARCD_PC_MODULES_${item})
      get_property(libs GLOBAL PROPERTY BARCD_PC_LIBS_${item})
      list(APPEND requires_private ${modules})
      list(APPEND libs_private ${libs})
    endforeach()
  endforeach()
  foreach(list requires requires_private libs_private)
    if(${list})
      list(REMOVE_DUPLICATES ${list})
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES
    BARCD_PC_NAME ${pc_name}
    BARCD_PC_REQUIRES "${requires}"
    BARCD_PC_REQUIRES_PRIVATE "${requires_private}"
    BARCD_PC_LIBS_PRIVATE "${libs_private}")
endfunction()

function(barcd_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SHARED;PACKAGED;INTERNAL" "OUTPUT_NAME;PKG_CONFIG_NAME;DESCRIPTION"
                        "SOURCES;HEADER_DIRS;PRIVATE_HEADERS;ROOT_HEADERS;PUBLIC;PRIVATE;PKG_CONFIG_REQUIRES")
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
    # Shared, or static with -DBUILD_SHARED_LIBS=OFF.
    add_library(${target} ${arg_SOURCES})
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
    get_target_property(type ${target} TYPE)
    # Every symbol a shared library uses is resolved when it is linked, not when loaded;
    # except in clang's sanitizer builds, whose runtimes only the programs link.
    if(type STREQUAL "SHARED_LIBRARY" AND
       NOT (BARCD_SANITIZE_FLAGS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
      target_link_options(${target} PRIVATE LINKER:--no-undefined)
    endif()
    barcd_set_unloadable(${target})
    barcd_hide_symbols(${target})
    if(NOT arg_PKG_CONFIG_NAME)
      set(arg_PKG_CONFIG_NAME barcd-${name})
    endif()
    _barcd_record_pkg_config(${target} ${arg_PKG_CONFIG_NAME} "${arg_PKG_CONFIG_REQUIRES}"
                             "${arg_PUBLIC}" "${arg_PRIVATE}")
    if(NOT arg_DESCRIPTION)
      set(arg_DESCRIPTION "barcd's ${name} library")
    endif()
    set_target_properties(${target} PROPERTIES BARCD_PC_DESCRIPTION "${arg_DESCRIPTION}")
  elseif(arg_PACKAGED)
    # No barcd:: name: only the package links these.
    add_library(${target} OBJECT ${arg_SOURCES})
    barcd_set_unloadable(${target})
    barcd_hide_symbols(${target})
  else()
    add_library(${target} STATIC ${arg_SOURCES})
    add_library(barcd::${name} ALIAS ${target})
  endif()
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<BUILD_INTERFACE:${BARCD_BUILD_INCLUDE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/barcd>)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_link_libraries(${target} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  barcd_set_warnings(${target})
  if(arg_INTERNAL)
    return()
  endif()

  # Headers: every *.h in the folders of the sources, kept at their place below the root,
  # except the private ones (which name a third-party library's types).
  set(header_dirs ${arg_HEADER_DIRS})
  foreach(source ${arg_SOURCES})
    get_filename_component(dir ${source} DIRECTORY)
    if(dir STREQUAL "")
      set(dir .)
    endif()
    list(APPEND header_dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES header_dirs)
  set(kept_out)
  foreach(header ${arg_PRIVATE_HEADERS} ${arg_ROOT_HEADERS})
    get_filename_component(abs "${header}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND kept_out "${abs}")
  endforeach()
  foreach(header ${arg_ROOT_HEADERS})
    get_filename_component(abs "${header}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(name "${header}" NAME)
    file(CREATE_LINK "${abs}" ${BARCD_BUILD_INCLUDE_DIR}/barcd/${name} SYMBOLIC)
    install(FILES "${abs}" DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/barcd)
    set_property(GLOBAL APPEND PROPERTY BARCD_PUBLIC_HEADERS "${abs}")
  endforeach()
  foreach(dir ${header_dirs})
    get_filename_component(abs_dir "${dir}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    string(FIND "${abs_dir}/" "${PROJECT_BINARY_DIR}/" in_build)
    if(in_build EQUAL 0)
      continue()  # generated sources
    endif()
    file(RELATIVE_PATH rel_dir ${PROJECT_SOURCE_DIR} "${abs_dir}")
    file(GLOB headers CONFIGURE_DEPENDS "${abs_dir}/*.h")
    if(kept_out AND headers)
      list(REMOVE_ITEM headers ${kept_out})
    endif()
    if(headers)
      install(FILES ${headers}
              DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/barcd/${rel_dir})
      set_property(GLOBAL APPEND PROPERTY BARCD_PUBLIC_HEADERS ${headers})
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
