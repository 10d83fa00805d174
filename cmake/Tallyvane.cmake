# Project-wide build settings and the helpers that the libraries, tests and benchmarks share.

set(TALLYVANE_WARNINGS -Wall -Wextra -Wpedantic)
set(TALLYVANE_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})

# The package is built with the flags a Debian package build gets from dpkg-buildflags, all
# hardening features on: _FORTIFY_SOURCE, -fstack-protector-strong, -z relro and -z now. They
# go before the build type's own flags, so Release keeps its optimisation level.
option(TALLYVANE_DEBIAN_FLAGS "Compile and link with Debian's flags from dpkg-buildflags (hardening=+all)" OFF)
if(TALLYVANE_DEBIAN_FLAGS)
  find_program(TALLYVANE_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${TALLYVANE_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE TALLYVANE_DEB_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  string(APPEND CMAKE_CXX_FLAGS " ${TALLYVANE_DEB_CPPFLAGS} ${TALLYVANE_DEB_CXXFLAGS}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${TALLYVANE_DEB_LDFLAGS}")
endif()

if(TALLYVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# tv_add_library(name SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# One static library per area.
function(tv_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${TALLYVANE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  target_compile_options(${name} PRIVATE ${TALLYVANE_WARNINGS})
endfunction()

# tv_add_tests(area TESTS tst_a.cpp ... LIBS ...)
# Each named tst_*.cpp becomes one Qt Test program, run by CTest offscreen, in a fixed
# locale, with its own empty home and data folders.
function(tv_add_tests area)
  cmake_parse_arguments(ARG "" "" "TESTS;LIBS;LABELS" ${ARGN})
  foreach(src IN LISTS ARG_TESTS)
    get_filename_component(stem ${src} NAME_WE)
    string(REPLACE "tst_" "" stem ${stem})
    set(target ${area}_${stem})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} test_support Qt6::Test)
    target_compile_options(${target} PRIVATE ${TALLYVANE_WARNINGS})
    target_compile_definitions(${target} PRIVATE TALLYVANE_TEST_DATA="${TALLYVANE_SOURCE_DIR}/tests/data")
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
      LABELS "${area};${ARG_LABELS}"
      TIMEOUT 600
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8;TV_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp;LSAN_OPTIONS=suppressions=${TALLYVANE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endforeach()
endfunction()
