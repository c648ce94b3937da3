# Sanitizer and fuzzing builds, each in a build folder of its own (make sanitize, make fuzz):
#
#   cmake -S . -B build-asan -DBARCD_SANITIZE=address,undefined
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DBARCD_FUZZ=ON
#
# BARCD_SANITIZE instruments every target: the libraries, barcd, the tools and the tests. The
# first report ends the program (-fno-sanitize-recover=all), so no report passes unseen.
# BARCD_FUZZ (clang only) adds the address and undefined-behaviour sanitizers and libFuzzer's
# coverage to every library, and builds the harnesses in fuzz/. The normal build has neither.

set(BARCD_SANITIZE "" CACHE STRING
    "Sanitizers for every target, as -fsanitize takes them (e.g. address,undefined)")
option(BARCD_FUZZ "Build the libFuzzer harnesses in fuzz/ (clang)" OFF)

set(BARCD_SANITIZE_FLAGS "")
if(BARCD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "BARCD_FUZZ needs clang (CC=clang CXX=clang++), not "
                        "${CMAKE_CXX_COMPILER_ID}")
  endif()
  if(NOT BARCD_SANITIZE)
    set(BARCD_SANITIZE address,undefined)
  endif()
endif()

if(BARCD_SANITIZE)
  # -O1 and line tables only (-g1), after the build type's flags: the sanitizers' advice, full
  # stack traces, and half the compile time of -O3 with full debug information.
  set(BARCD_SANITIZE_FLAGS -fsanitize=${BARCD_SANITIZE} -fno-sanitize-recover=all
                           -fno-omit-frame-pointer -O1 -g1)
  # Coverage for libFuzzer in everything the harnesses reach; only the harnesses link the
  # fuzzer's own main.
  set(compile_flags ${BARCD_SANITIZE_FLAGS})
  if(BARCD_FUZZ)
    list(APPEND compile_flags -fsanitize=fuzzer-no-link)
  endif()
  # GCC's flow analysis sees through the instrumentation poorly: its "may be used
  # uninitialized" warnings in sanitized code are noise the normal build does not have.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND compile_flags -Wno-maybe-uninitialized)
  endif()
  add_compile_options(${compile_flags})
  add_link_options(${BARCD_SANITIZE_FLAGS})
  message(STATUS "Sanitizers: ${BARCD_SANITIZE}")
endif()
