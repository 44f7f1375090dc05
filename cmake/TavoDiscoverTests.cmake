# Run after a test program is built (cmake -P): lists its cases and writes one CTest test
# per case into OUTPUT. Inputs: PROGRAM, OUTPUT, PREFIX (put before each name), LABELS
# (comma-separated), BIN_DIR (the folder of the emulated Windows libraries).
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the cases of ${PROGRAM} failed (${result}):\n${listing}${errors}")
endif()

# The comments of the listing print parameter values, which may hold any character; the
# names themselves are letters, digits, '_', '/' and '.'.
string(REGEX REPLACE "[ \t]*#[^\n]*" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
string(REPLACE "," ";" labels "${LABELS}")

set(script "")
set(names "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+\\.)$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  +([A-Za-z0-9_/]+)$" AND suite)
    set(case "${suite}${CMAKE_MATCH_1}")
    set(name "${PREFIX}${case}")
    string(APPEND script "add_test([==[${name}]==] \"${PROGRAM}\" [==[--gtest_filter=${case}]==] --gtest_also_run_disabled_tests)\n")
    if(case MATCHES "(^|[./])DISABLED_")
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
    endif()
    list(APPEND names "[==[${name}]==]")
  endif()
endforeach()

if(names)
  list(JOIN names " " name_text)
  list(JOIN labels ";" label_text)
  string(APPEND script "set_tests_properties(${name_text} PROPERTIES\n"
    "  LABELS [==[${label_text}]==]\n"
    "  ENVIRONMENT [==[TAVO_BIN_DIR=${BIN_DIR}]==]\n"
    "  SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
else()
  string(APPEND script "add_test([==[${PREFIX}NoCasesIn:${PROGRAM}]==] false)\n")
endif()
file(WRITE "${OUTPUT}" "${script}")
