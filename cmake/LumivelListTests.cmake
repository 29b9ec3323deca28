# Writes the CTest entries of one GoogleTest program (run as a script: cmake -D... -P LumivelListTests.cmake).
#
# The program lists its cases; the cases of each suite then run together in one process, a suite of more than
# CASES_PER_RUN cases in a few even parts of no more than that many. A sanitized process costs a good part of a CPU
# second to start and to check for leaks at its exit, more than many of its cases take: one process per case spent
# a third of the test run on it. A failing case is still named in the entry's output (GoogleTest's own report).
# A program is made of parts (see lumivel_add_test), each with options of its own: a case belongs to the part one of
# whose sources defines it (GoogleTest names the file of every case it lists), and every case of a suite must
# belong to the same part.
#
# Input variables:
#   PROGRAM        the test program
#   CTEST_FILE     the file of CTest commands to write
#   WORK_DIR       the folder the cases run in
#   TEST_TIMEOUT   seconds an entry may take
#   PARTS_FILE     the program's parts: a call of lumivel_test_part(<name> <options>) for each, with the options
#     LABEL          the CTest label of every entry
#     FAST_UNWIND    1 or 0: AddressSanitizer's fast_unwind_on_malloc for the part
#     CASES_PER_RUN  the most cases one entry runs
#     SHARE_KEY      optional regular expression: the cases of a suite whose names are the same once every match
#                    of it is removed run in one entry, in one process, whatever CASES_PER_RUN says (cases whose
#                    fixture keeps what they all need, such as a book paginated once for the tests that read its
#                    pages)
#     WHOLE_SUITES   optional regular expression: every case of a suite whose name (with its prefix) matches it
#                    runs in one entry, in one process, named after the suite
#     FILES          the names (without folder) of the part's sources

cmake_minimum_required(VERSION 3.16)

foreach(input PROGRAM CTEST_FILE WORK_DIR TEST_TIMEOUT PARTS_FILE)
    if("${${input}}" STREQUAL "")
        message(FATAL_ERROR "LumivelListTests.cmake needs ${input}")
    endif()
endforeach()

set(program_parts "")
function(lumivel_test_part part)
    cmake_parse_arguments(P "" "LABEL;FAST_UNWIND;CASES_PER_RUN;SHARE_KEY;WHOLE_SUITES" "FILES" ${ARGN})
    set(program_parts ${program_parts} "${part}" PARENT_SCOPE)
    foreach(option LABEL FAST_UNWIND CASES_PER_RUN SHARE_KEY WHOLE_SUITES)
        set(part_${option}_${part} "${P_${option}}" PARENT_SCOPE)
    endforeach()
    foreach(file IN LISTS P_FILES)
        string(MAKE_C_IDENTIFIER "${file}" file_key)
        set(part_of_file_${file_key} "${part}" PARENT_SCOPE)
    endforeach()
endfunction()
include("${PARTS_FILE}")

set(xml_file "${CTEST_FILE}.xml")
file(REMOVE "${xml_file}")
execute_process(
    COMMAND "${PROGRAM}" --gtest_list_tests "--gtest_output=xml:${xml_file}"
    WORKING_DIRECTORY "${WORK_DIR}"
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE listing_result)
if(NOT listing_result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} could not list its test cases (${listing_result}):\n${listing}\n${listing_errors}")
endif()

# The file of every case, from the listing GoogleTest writes as XML (a suite's element, then one per case).
file(STRINGS "${xml_file}" xml_lines)
file(REMOVE "${xml_file}")
set(xml_suite "")
foreach(line IN LISTS xml_lines)
    if(line MATCHES "<testsuite name=\"([^\"]*)\"")
        set(xml_suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "<testcase name=\"([^\"]*)\".* file=\"([^\"]*)\"")
        string(MAKE_C_IDENTIFIER "${xml_suite}.${CMAKE_MATCH_1}" case_key)
        get_filename_component(file "${CMAKE_MATCH_2}" NAME)
        set(file_of_case_${case_key} "${file}")
    endif()
endforeach()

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
    # The part whose sources define the suite's cases, and its options.
    set(suite_part "")
    foreach(case IN LISTS cases)
        string(MAKE_C_IDENTIFIER "${case}" case_key)
        set(file "${file_of_case_${case_key}}")
        string(MAKE_C_IDENTIFIER "${file}" file_key)
        set(case_part "${part_of_file_${file_key}}")
        if(case_part STREQUAL "")
            message(FATAL_ERROR "${PROGRAM}: ${case} is defined in ${file}, which is no source of any of its parts")
        elseif(suite_part STREQUAL "")
            set(suite_part "${case_part}")
        elseif(NOT suite_part STREQUAL case_part)
            message(FATAL_ERROR "${PROGRAM}: the suite ${suite} has cases in ${suite_part} and in ${case_part}")
        endif()
    endforeach()
    foreach(option LABEL FAST_UNWIND CASES_PER_RUN SHARE_KEY WHOLE_SUITES)
        set(${option} "${part_${option}_${suite_part}}")
    endforeach()
    set(part_listed_${suite_part} ON)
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
foreach(part IN LISTS program_parts)
    if(NOT part_listed_${part})
        message(FATAL_ERROR "${PROGRAM} listed no test case of ${part}:\n${listing}")
    endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
