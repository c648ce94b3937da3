# Finding the third-party libraries for the build, and the files that let other projects use
# an installed barcd: barcdConfig.cmake (find_package(barcd)), its version file, and barcd.pc.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# In the build every dependency is required; barcdConfig.cmake defines the same two macros
# so that a missing one makes find_package(barcd) fail with a message instead.
macro(barcd_find_package package)
  cmake_parse_arguments(_barcd_dep "INTERFACE" "" "PKG_CONFIG" ${ARGN})
  find_package(${package} ${_barcd_dep_UNPARSED_ARGUMENTS} REQUIRED)
  list(APPEND BARCD_PC_REQUIRES ${_barcd_dep_PKG_CONFIG})
endmacro()

macro(barcd_pkg_check_modules prefix)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${ARGN})
  list(APPEND BARCD_PC_REQUIRES ${ARGN})
endmacro()

# Call once, after every library is declared.
function(barcd_install_package)
  set(cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/barcd)
  # A library comes before those it uses, so the reverse of declaration.
  get_property(libraries GLOBAL PROPERTY BARCD_INSTALLED_LIBRARIES)
  list(REVERSE libraries)
  set(BARCD_EXPORTED_TARGETS ${libraries})
  list(TRANSFORM BARCD_EXPORTED_TARGETS REPLACE "^barcd_" "barcd::")
  set(link_names)
  foreach(library ${libraries})
    get_target_property(output_name ${library} OUTPUT_NAME)
    if(output_name)
      list(APPEND link_names ${output_name})
    else()
      list(APPEND link_names ${library})
    endif()
  endforeach()
  install(EXPORT barcdTargets NAMESPACE barcd:: DESTINATION ${cmake_dir}
          FILE barcdTargets.cmake)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/barcdConfig.cmake.in
    ${PROJECT_BINARY_DIR}/barcdConfig.cmake INSTALL_DESTINATION ${cmake_dir})
  # 0.x: a new minor version may change the interface.
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/barcdConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/barcdConfig.cmake
                ${PROJECT_BINARY_DIR}/barcdConfigVersion.cmake
                ${PROJECT_SOURCE_DIR}/cmake/barcdDependencies.cmake
          DESTINATION ${cmake_dir})

  # barcd.pc finds its prefix from its own place, so an installed tree may be moved.
  set(pc_dir ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig)
  file(RELATIVE_PATH BARCD_PC_PREFIX ${pc_dir} ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" BARCD_PC_PREFIX "\${pcfiledir}/${BARCD_PC_PREFIX}")
  file(RELATIVE_PATH BARCD_PC_LIBDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_LIBDIR})
  file(RELATIVE_PATH BARCD_PC_INCLUDEDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
  list(TRANSFORM link_names PREPEND -l)
  list(JOIN link_names " " BARCD_PC_LIBS)
  set(requires ${BARCD_PC_REQUIRES})
  list(REMOVE_DUPLICATES requires)
  list(JOIN requires " " BARCD_PC_REQUIRES_LIST)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/barcd.pc.in ${PROJECT_BINARY_DIR}/barcd.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/barcd.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
