# Run after each test executable is linked: lists its tests and writes one ctest
# entry per suite (gtest filter "Suite.*"). A process per suite instead of per
# test saves the sanitizers' start-up a thousand times over while ctest still
# spreads the suites over the cores.
#
# Input: EXE (the test executable), PREFIX (ctest name prefix), OUT (file to write).

execute_process(
    COMMAND "${EXE}" --gtest_list_tests
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    TIMEOUT 120)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${EXE} failed (${result}):\n${listing}\n${errors}")
endif()

# Suites are the lines that start in column 0 and end with "." (a typed or
# parameterised suite is followed by "  # TypeParam = ..." or similar).
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(found FALSE)
foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
        set(found TRUE)
        set(suite "${CMAKE_MATCH_1}")
        # A suite whose every test is disabled would only print "0 tests".
        if(NOT suite MATCHES "^DISABLED_" AND NOT suite MATCHES "/DISABLED_")
            list(APPEND suites "${suite}")
        endif()
    endif()
endforeach()
list(REMOVE_DUPLICATES suites)

set(script "")
foreach(suite IN LISTS suites)
    set(name "${PREFIX}/${suite}")
    string(APPEND script
        "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT KESTRIX_HEADLESS=1)\n"
        # A suite stuck in a loop waiting for input fails in minutes, not at
        # ctest's default of 25.
        "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT 900)\n")
    # Suites on the X display (the toolkit back end's) share one screen and one
    # pointer: one at a time, and never waiting for ever on a stuck window.
    if(suite MATCHES "^Fltk")
        string(APPEND script
            "set_tests_properties([==[${name}]==] PROPERTIES RESOURCE_LOCK x_display TIMEOUT 300)\n")
    endif()
endforeach()
if(NOT found)
    # Better a failed build than tests that silently stop running.
    message(FATAL_ERROR "No test suites found in the listing of ${EXE}:\n${listing}")
endif()

# Rewrite only on change, so a relink without new tests leaves the file alone.
set(old "")
if(EXISTS "${OUT}")
    file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL script)
    file(WRITE "${OUT}" "${script}")
endif()
