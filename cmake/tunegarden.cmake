# tg_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# One GoogleTest executable; every test case becomes a CTest test, run headless with
# SDL's dummy drivers and the staged program folder named in TG_STAGE (cmake/test_environment.cpp).
function(tg_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/test_environment.cpp)
  set_property(GLOBAL APPEND PROPERTY TG_TEST_PROGRAMS ${name})
  # The platform's fakes go into test programs only, never into the product.
  target_link_libraries(${name} PRIVATE ${T_LIBS} tg_platform_fakes GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE TG_STAGE_DIR="${TG_STAGE}"
                                             TG_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # A journey runs an X server, the program and its worker: it takes two of ctest's slots, so
  # a parallel run does not starve the journeys' waits.
  # A test that skips (GTEST_SKIP) counts as not run, never as passed.
  set(properties TIMEOUT 300 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  if(T_LABELS)
    list(APPEND properties LABELS "${T_LABELS}")
  endif()
  if("journey" IN_LIST T_LABELS)
    list(APPEND properties PROCESSORS 2)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()

# tg_stage_library(<target>): put a shared library into the staged program folder.
# Every staged target is also recorded, so that the installation medium's list follows them.
function(tg_stage_library target)
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${TG_STAGE})
  set_property(GLOBAL APPEND PROPERTY TG_STAGED_TARGETS ${target})
endfunction()

# tg_use_test_fs(<target>): the test program runs tools/test_fs (TG_TEST_FS_PROGRAM names it; empty
# when libfuse3 is missing, and the tests that mount it then count as skipped).
function(tg_use_test_fs target)
  if(FUSE3_FOUND)
    target_compile_definitions(${target} PRIVATE TG_TEST_FS_PROGRAM="$<TARGET_FILE:tg_test_fs>")
    add_dependencies(${target} tg_test_fs)
  else()
    target_compile_definitions(${target} PRIVATE TG_TEST_FS_PROGRAM="")
  endif()
endfunction()
