# Shared build rules: warnings, sanitizers, and the helpers every folder uses.

set(VL_WARNINGS -Wall -Wextra -Wpedantic)
if(VL_WERROR)
  list(APPEND VL_WARNINGS -Werror)
endif()

if(VL_SANITIZE)
  string(REPLACE "," ";" _vl_sans "${VL_SANITIZE}")
  foreach(s IN LISTS _vl_sans)
    add_compile_options(-fsanitize=${s})
    add_link_options(-fsanitize=${s})
  endforeach()
  add_compile_options(-fno-omit-frame-pointer -fno-sanitize-recover=all)
endif()

if(VL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VL_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# vl_add_library(NAME SOURCES ... LIBS ...): one static library per subsystem.
function(vl_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
endfunction()

# vl_add_test_suite(NAME SOURCES ... LIBS ... [LABELS ...] [LOCALE_RERUN] [TSAN] [PROPERTIES ...])
# One GoogleTest executable per subsystem, discovered by CTest. LOCALE_RERUN runs
# the whole suite a second time under a Spanish locale, as the window toolkit sets it;
# TSAN puts the suite in the ThreadSanitizer run of scripts/test.
function(vl_add_test_suite name)
  cmake_parse_arguments(A "LOCALE_RERUN;TSAN" "" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${VL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS} vl_testsupport vl_testmain GTest::gtest GTest::gmock)
  set(_labels ${A_LABELS})
  if(A_TSAN)
    list(APPEND _labels tsan)
    set_property(GLOBAL APPEND PROPERTY VL_TSAN_SUITES ${name})
  endif()
  # An empty label list would vanish from the argument list and turn the next
  # property's name into a label, so LABELS goes in only when there is one.
  set(_props ${A_PROPERTIES})
  if(_labels)
    list(JOIN _labels "\\;" _joined)
    list(PREPEND _props LABELS "${_joined}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${_props})
  if(A_LOCALE_RERUN)
    list(APPEND _labels locale)
    list(JOIN _labels "\\;" _joined)
    gtest_discover_tests(${name}
      TEST_PREFIX "es_ES."
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${_joined}" ENVIRONMENT "LC_ALL=es_ES.UTF-8" ${A_PROPERTIES})
  endif()
endfunction()

# vl_add_fuzzer(NAME SOURCE LIBS ...): a libFuzzer target, built only with VL_FUZZ.
function(vl_add_fuzzer name source)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY VL_FUZZERS ${name})
endfunction()

# vl_add_bench(NAME SOURCES ... LIBS ...): a Google Benchmark program, run by hand.
function(vl_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${VL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
endfunction()

# vl_subsystem(NAME DEPS ...): the static library vl_NAME from every .cpp of the
# folder, when it has any. Its tests are every .cpp of tests/NAME, one executable.
function(vl_subsystem name)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _src)
    return()
  endif()
  set(_deps)
  foreach(d IN LISTS A_DEPS)
    if(TARGET ${d})
      list(APPEND _deps ${d})
    endif()
  endforeach()
  vl_add_library(vl_${name} SOURCES ${_src} LIBS ${_deps} PRIVATE_LIBS ${A_PRIVATE_LIBS})
  set_property(GLOBAL APPEND PROPERTY VL_LIBRARIES vl_${name})
endfunction()

# vl_subsystem_tests(NAME [LOCALE_RERUN] [TSAN] [PROPERTIES ...]): tests/NAME/*.cpp
# as one suite linked with vl_NAME.
function(vl_subsystem_tests name)
  cmake_parse_arguments(A "LOCALE_RERUN;TSAN" "" "LIBS;PROPERTIES" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _src OR NOT TARGET vl_${name})
    return()
  endif()
  set(_flags)
  if(A_LOCALE_RERUN)
    list(APPEND _flags LOCALE_RERUN)
  endif()
  if(A_TSAN)
    list(APPEND _flags TSAN)
  endif()
  set(_props)
  if(A_PROPERTIES)
    set(_props PROPERTIES ${A_PROPERTIES})
  endif()
  vl_add_test_suite(vl_${name}_tests ${_flags} SOURCES ${_src} LIBS vl_${name} ${A_LIBS} ${_props})
endfunction()
