# Writes the CTest entries of one GoogleTest program (run as a script: cmake -D... -P LumivelListTests.cmake).
#
# The program lists its cases; the cases of each suite then run together in one process, a suite of more than
# CASES_PER_RUN cases in a few even parts of no more than that many. A sanitized process costs a good part of a CPU
# second to start and to check for leaks at its exit, more than many of its cases take: one process per case spent
# a third of the test run on it. A failing case is still named in the entry's output (GoogleTest's own report).
#
# Input variables:
#   PROGRAM        the test program
#   CTEST_FILE     the file of CTest commands to write
#   WORK_DIR       the folder the cases run in
#   LABEL          the CTest label of every entry
#   FAST_UNWIND    1 or 0: AddressSanitizer's fast_unwind_on_malloc for the program
#   CASES_PER_RUN  the most cases one entry runs
#   TEST_TIMEOUT   seconds an entry may take
#   SHARE_KEY      optional regular expression: the cases of a suite whose names are the same once every match of
#                  it is removed run in one entry, in one process, whatever CASES_PER_RUN says (cases whose fixture
#                  keeps what they all need, such as a book paginated once for the tests that read its pages)
#   WHOLE_SUITES   optional regular expression: every case of a suite whose name (with its prefix) matches it runs
#                  in one entry, in one process, named after the suite

cmake_minimum_required(VERSION 3.16)

foreach(input PROGRAM CTEST_FILE WORK_DIR LABEL FAST_UNWIND CASES_PER_RUN TEST_TIMEOUT)
    if("${${input}}" STREQUAL "")
        message(FATAL_ERROR "LumivelListTests.cmake needs ${input}")
    endif()
endforeach()

execute_process(
    COMMAND "${PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${WORK_DIR}"
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE listing_result)
if(NOT listing_result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} could not list its test cases (${listing_result}):\n${listing}\n${listing_errors}")
endif()

# Only the comments GoogleTest adds after a name (the parameter of a case, the type of a typed suite) may hold
# characters that CMake's lists treat specially; they are dropped with the comments.
string(REGEX REPLACE "[][;\\\\]" " " listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(suites "")
set(suite "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.[ \t]*$")
        set(suite "${CMAKE_MATCH_1}")
        string(MAKE_C_IDENTIFIER "${suite}" key)
        if(NOT key IN_LIST suites)
            list(APPEND suites "${key}")
            set(suite_name_${key} "${suite}")
            set(suite_cases_${key} "")
        endif()
    elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)[ \t]*$")
        list(APPEND suite_cases_${key} "${suite}.${CMAKE_MATCH_1}")
    endif()
endforeach()

set(script "# Written by cmake/LumivelListTests.cmake from the cases ${PROGRAM} lists.\n")
set(entries 0)
# One entry, one process, that may take `timeout` seconds.
function(add_entry entry filter timeout)
    string(APPEND script
        "add_test([==[${entry}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${entry}]==] PROPERTIES WORKING_DIRECTORY [==[${WORK_DIR}]==]"
        " LABELS ${LABEL} TIMEOUT ${timeout} ENVIRONMENT QT_QPA_PLATFORM=offscreen"
        " ENVIRONMENT_MODIFICATION ASAN_OPTIONS=string_append::fast_unwind_on_malloc=${FAST_UNWIND})\n")
    math(EXPR entries "${entries} + 1")
    set(script "${script}" PARENT_SCOPE)
    set(entries ${entries} PARENT_SCOPE)
endfunction()

foreach(key IN LISTS suites)
    set(suite "${suite_name_${key}}")
    set(cases ${suite_cases_${key}})
    list(LENGTH cases count)
    if(count EQUAL 0)
        continue()
    endif()
    if(NOT "${WHOLE_SUITES}" STREQUAL "")
        if(suite MATCHES "${WHOLE_SUITES}")
            string(REPLACE ";" ":" filter "${cases}")
            math(EXPR timeout "${TEST_TIMEOUT} * ${count}")
            add_entry("${suite}" "${filter}" ${timeout})
            continue()
        endif()
    endif()
    if(NOT "${SHARE_KEY}" STREQUAL "")
        # The groups in the order their first cases come; a group of one case is named after it, a larger one
        # after what its cases' names share, and it may take as long as its cases would take apart.
        set(groups "")
        foreach(case IN LISTS cases)
            string(REGEX REPLACE "${SHARE_KEY}" "" shared "${case}")
            string(MAKE_C_IDENTIFIER "${shared}" group)
            if(NOT group IN_LIST groups)
                list(APPEND groups "${group}")
                set(group_name_${group} "${shared}")
                set(group_filter_${group} "${case}")
                set(group_size_${group} 1)
            else()
                string(APPEND group_filter_${group} ":${case}")
                math(EXPR group_size_${group} "${group_size_${group}} + 1")
            endif()
        endforeach()
        foreach(group IN LISTS groups)
            math(EXPR timeout "${TEST_TIMEOUT} * ${group_size_${group}}")
            if(group_size_${group} EQUAL 1)
                add_entry("${group_filter_${group}}" "${group_filter_${group}}" ${timeout})
            else()
                add_entry("${group_name_${group}}" "${group_filter_${group}}" ${timeout})
            endif()
        endforeach()
        continue()
    endif()
    # Parts as even as the count allows: ten cases at most four a part run as 4, 3 and 3.
    math(EXPR parts "(${count} + ${CASES_PER_RUN} - 1) / ${CASES_PER_RUN}")
    set(first 0)
    foreach(part RANGE 1 ${parts})
        math(EXPR size "(${count} - ${first}) / (${parts} - ${part} + 1)")
        math(EXPR last "${first} + ${size} - 1")
        set(filter "")
        foreach(index RANGE ${first} ${last})
            list(GET cases ${index} case)
            string(APPEND filter ":${case}")
        endforeach()
        string(SUBSTRING "${filter}" 1 -1 filter)
        math(EXPR first "${last} + 1")
        if(size EQUAL 1)
            set(entry "${filter}")
        elseif(parts EQUAL 1)
            set(entry "${suite}")
        else()
            set(entry "${suite}/${part}of${parts}")
        endif()
        add_entry("${entry}" "${filter}" ${TEST_TIMEOUT})
    endforeach()
endforeach()
if(entries EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} listed no test case:\n${listing}")
endif()
file(WRITE "${CTEST_FILE}" "${script}")
