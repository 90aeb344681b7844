# zelvorin_add_test(target SOURCES ... LIBS ... [ENV ...] [FIXTURE name])
# One GoogleTest executable; its cases are discovered when CTest runs, not at build time. FIXTURE names a
# CTest fixture (e.g. the PostgreSQL cluster) that is set up before its cases and cleaned up after them.
set(ZELVORIN_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

function(zelvorin_add_test target)
  cmake_parse_arguments(ARG "" "FIXTURE" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # gtest_discover_tests expands the PROPERTIES list several times on its way into the generated test
  # script; the ";" between the variables needs an escape for each expansion, or only the first arrives.
  set(env "${ZELVORIN_TEST_ENV};${ARG_ENV}")
  list(FILTER env EXCLUDE REGEX "^$")
  string(REPLACE ";" "\\\\\\\\\\\\\\;" env "${env}")
  set(fixture)
  if(ARG_FIXTURE)
    set(fixture FIXTURES_REQUIRED ${ARG_FIXTURE})
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${env}" TIMEOUT 120 ${fixture})
endfunction()
