# Checks that the target scripts/run builds makes the staged programs and none of the tests:
# ninja's full plan for that target links every staged program and no test program, and
# nothing in it compiles or links against GoogleTest.
# cmake -DBUILD_DIR=... -DNINJA=... -DRUN_SCRIPT=... -DTEST_PROGRAMS=... -P check_program_target.cmake

file(READ ${RUN_SCRIPT} run)
if(NOT run MATCHES "tg_build \"\\$top\" ([A-Za-z0-9_]+)")
  message(FATAL_ERROR "${RUN_SCRIPT} names no target for tg_build: it would build every test")
endif()
set(target ${CMAKE_MATCH_1})

execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} -t commands ${target}
                OUTPUT_VARIABLE plan ERROR_VARIABLE problem RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ninja has no plan for '${target}': ${problem}")
endif()
string(REPLACE ";" "\\;" plan "${plan}")
string(REPLACE "\n" ";" commands "${plan}")

set(failures "")
foreach(staged stage/tunegarden stage/runtime/zazodur stage/runtime/Install stage/runtime/iso_zrt
               stage/libzrt_kom.so stage/libzrtmp3enc.so)
  if(NOT plan MATCHES "-o ${staged}( |\n|$)")
    string(APPEND failures "  the plan does not link ${staged}\n")
  endif()
endforeach()
if(NOT plan MATCHES "make_medium.cmake")
  string(APPEND failures "  the plan does not write the installation medium\n")
endif()

file(STRINGS ${TEST_PROGRAMS} programs)
foreach(program IN LISTS programs)
  file(RELATIVE_PATH relative ${BUILD_DIR} ${program})
  if(plan MATCHES "-o ${relative}( |\n|$)")
    string(APPEND failures "  the plan links the test program ${relative}\n")
  endif()
endforeach()
foreach(command IN LISTS commands)
  if(command MATCHES "gtest|gmock")
    string(REGEX MATCH "-o [^ ]+" output "${command}")
    string(APPEND failures "  the plan builds with GoogleTest: ${output}\n")
  endif()
endforeach()

list(LENGTH programs count)
if(count LESS 10)
  string(APPEND failures "  only ${count} test programs are known: ${TEST_PROGRAMS}\n")
endif()
if(failures)
  message(FATAL_ERROR "'${target}' (built by scripts/run):\n${failures}")
endif()
message(STATUS "'${target}' links the staged programs and none of the ${count} test programs")
