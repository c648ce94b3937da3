# Finding the third-party libraries for the build, and the files that let other projects use
# barcd: barcdConfig.cmake (find_package(barcd [COMPONENTS ...])) with its version file, for
# the installed tree and for the build tree, and a pkg-config file per library.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# In the build every dependency is required; barcdConfig.cmake defines the same two macros
# so that a missing one makes find_package(barcd) fail with a message instead.
macro(barcd_find_package package)
  cmake_parse_arguments(_barcd_dep "INTERFACE" "TARGET" "PKG_CONFIG;LIBS" ${ARGN})
  find_package(${package} ${_barcd_dep_UNPARSED_ARGUMENTS} REQUIRED)
  if(_barcd_dep_TARGET)
    barcd_pkg_config_of(${_barcd_dep_TARGET} MODULES ${_barcd_dep_PKG_CONFIG}
                        LIBS ${_barcd_dep_LIBS})
  endif()
endmacro()

macro(barcd_pkg_check_modules prefix)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${ARGN})
  barcd_pkg_config_of(PkgConfig::${prefix} MODULES ${ARGN})
endmacro()

# Libraries of the system, named in Libs.private.
barcd_pkg_config_of(Threads::Threads LIBS -pthread)
if(CMAKE_DL_LIBS)
  barcd_pkg_config_of(${CMAKE_DL_LIBS} LIBS -l${CMAKE_DL_LIBS})
endif()

# One pkg-config file for a library, finding its prefix from its own place, so an installed
# tree may be moved.
function(_barcd_write_pkg_config library)
  get_target_property(BARCD_PC_NAME ${library} BARCD_PC_NAME)
  get_target_property(output_name ${library} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${library})
  endif()
  set(BARCD_PC_LIB -l${output_name})
  get_target_property(description ${library} BARCD_PC_DESCRIPTION)
  set(BARCD_PC_DESCRIPTION "${description}")
  foreach(field REQUIRES_PRIVATE LIBS_PRIVATE)
    get_target_property(value ${library} BARCD_PC_${field})
    if(NOT value)
      set(value "")
    endif()
    list(JOIN value " " BARCD_PC_${field}_LIST)
  endforeach()
  # Our own modules at this very version.
  set(requires)
  get_target_property(own ${library} BARCD_PC_REQUIRES)
  if(own)
    foreach(module ${own})
      list(APPEND requires "${module} = ${PROJECT_VERSION}")
    endforeach()
  endif()
  list(JOIN requires ", " BARCD_PC_REQUIRES_LIST)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/barcd.pc.in
                 ${PROJECT_BINARY_DIR}/pkgconfig/${BARCD_PC_NAME}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${BARCD_PC_NAME}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

# Call once, after every library is declared.
function(barcd_install_package)
  set(cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/barcd)
  # A library comes before those it uses, so the reverse of declaration.
  get_property(libraries GLOBAL PROPERTY BARCD_INSTALLED_LIBRARIES)
  list(REVERSE libraries)
  set(BARCD_EXPORTED_TARGETS ${libraries})
  list(TRANSFORM BARCD_EXPORTED_TARGETS REPLACE "^barcd_" "barcd::")
  set(BARCD_COMPONENTS ${libraries})
  list(TRANSFORM BARCD_COMPONENTS REPLACE "^barcd_" "")
  list(REVERSE BARCD_COMPONENTS)
  if(BUILD_SHARED_LIBS OR NOT DEFINED BUILD_SHARED_LIBS)
    set(BARCD_STATIC OFF)
  else()
    set(BARCD_STATIC ON)
  endif()

  install(EXPORT barcdTargets NAMESPACE barcd:: DESTINATION ${cmake_dir}
          FILE barcdTargets.cmake)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/barcdConfig.cmake.in
    ${PROJECT_BINARY_DIR}/install-config/barcdConfig.cmake INSTALL_DESTINATION ${cmake_dir})
  # 0.x: a new minor version may change the interface.
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/barcdConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/install-config/barcdConfig.cmake
                ${PROJECT_BINARY_DIR}/barcdConfigVersion.cmake
                ${PROJECT_SOURCE_DIR}/cmake/barcdDependencies.cmake
          DESTINATION ${cmake_dir})

  # The build tree is a package too (find_package(barcd) with barcd_DIR=<build>): its targets
  # point at the build's libraries and the source tree's headers.
  export(EXPORT barcdTargets NAMESPACE barcd:: FILE ${PROJECT_BINARY_DIR}/barcdTargets.cmake)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/barcdDependencies.cmake
                 ${PROJECT_BINARY_DIR}/barcdDependencies.cmake COPYONLY)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/barcdConfig.cmake.in
    ${PROJECT_BINARY_DIR}/barcdConfig.cmake INSTALL_DESTINATION ${PROJECT_BINARY_DIR}
    INSTALL_PREFIX ${PROJECT_BINARY_DIR})

  set(pc_dir ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig)
  file(RELATIVE_PATH BARCD_PC_PREFIX ${pc_dir} ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" BARCD_PC_PREFIX "\${pcfiledir}/${BARCD_PC_PREFIX}")
  file(RELATIVE_PATH BARCD_PC_LIBDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_LIBDIR})
  file(RELATIVE_PATH BARCD_PC_INCLUDEDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
  foreach(library ${libraries})
    _barcd_write_pkg_config(${library})
  endforeach()
endfunction()
