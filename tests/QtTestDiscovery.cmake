# Run at build time after a Qt Test program links: asks the program for its test functions and
# writes one CTest entry a function, so a failure names the slot and not only the file; a slot
# that skips (QSKIP) counts as skipped, not as passed.
# Input: TEST_PROGRAM, TEST_PREFIX, TEST_WORKING_DIR, TEST_ENVIRONMENT (list), OUTPUT_FILE.
set(ENV{QT_QPA_PLATFORM} offscreen)
# -functions ends the program through exit(), so the temporary folders its test object made (the
# test data some programs keep from the start) are never removed: they go into a folder of the
# listing's own, removed here.
set(scratch "${TEST_WORKING_DIR}/${TEST_PREFIX}_functions_tmp")
file(REMOVE_RECURSE "${scratch}")
file(MAKE_DIRECTORY "${scratch}")
set(ENV{TMPDIR} "${scratch}")
execute_process(COMMAND "${TEST_PROGRAM}" -functions
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 60)
file(REMOVE_RECURSE "${scratch}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_PROGRAM} -functions failed (${result}):\n${output}${errors}")
endif()

string(REPLACE "\n" ";" lines "${output}")
set(script "")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\\)$")
    set(slot "${CMAKE_MATCH_1}")
    set(test "${TEST_PREFIX}.${slot}")
    string(APPEND script "add_test([=[${test}]=] \"${TEST_PROGRAM}\" ${slot})\n"
      "set_tests_properties([=[${test}]=] PROPERTIES WORKING_DIRECTORY \"${TEST_WORKING_DIR}\" "
      "ENVIRONMENT [=[${TEST_ENVIRONMENT}]=] SKIP_REGULAR_EXPRESSION [=[SKIP   : [A-Za-z_]+::]=])\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${TEST_PROGRAM} -functions listed no test functions:\n${output}${errors}")
endif()
file(WRITE "${OUTPUT_FILE}" "${script}")
