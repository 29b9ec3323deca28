# Build helpers shared by every folder of the project.

# Precompiled headers (cmake/pch/CommonHeaders.h): most of a sanitized build's compile time goes into reading the
# same standard, Qt and GoogleTest headers again for every source. Opt-in, and used by the test command's clang
# tree only: a developer's tree without it still shows a source that forgets an include of its own.
option(LUMIVEL_PCH "Precompile the headers most sources include (clang only; the test command turns it on)" OFF)
if(LUMIVEL_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(LUMIVEL_USE_PCH ON)
else()
    set(LUMIVEL_USE_PCH OFF)
endif()

find_program(LUMIVEL_CCACHE ccache)
if(LUMIVEL_CCACHE AND LUMIVEL_USE_PCH)
    # ccache caches a compile that uses a precompiled header only when told the header's definitions and time
    # stamps do not matter (it hashes the precompiled file itself), and the file carries no time stamp of its own.
    set(launcher env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${LUMIVEL_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
    list(APPEND CMAKE_CXX_COMPILE_OPTIONS_CREATE_PCH -Xclang -fno-pch-timestamp)
elseif(LUMIVEL_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${LUMIVEL_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${LUMIVEL_CCACHE})
endif()

if(LUMIVEL_SANITIZE)
    add_compile_options(-fsanitize=${LUMIVEL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=${LUMIVEL_SANITIZE})
    # Sanitizer trees only need file and line in their reports: line tables instead of full debug information
    # keep the many statically linked test programs several times smaller and faster to link.
    add_compile_options(-g1)
endif()

# The whole-book tests, nearly half the test stage's CPU time, spend most of it laying out every page of long books in
# the page layout library (qtreader_reading). Unoptimised, each of its small inline steps (QPointer, atomics, vector
# access) is a call, and every local value goes through checked stack memory; at -O1 AddressSanitizer still checks
# every load and store the code makes and UndefinedBehaviorSanitizer every operation it guards (measured: the
# whole-book tests' typesetting and pagination entries take 28% less CPU time, the table chapters about half). Its
# sources take some 70% more to compile, some 150 CPU seconds in all. The test command turns it on; a developer's
# tree keeps it unoptimised for the debugger.
option(LUMIVEL_OPTIMIZE_LAYOUT "Compile the page layout library at -O1 in a sanitizer Debug tree (the test command \
turns it on)" OFF)
function(lumivel_optimize_layout target)
    if(LUMIVEL_OPTIMIZE_LAYOUT AND LUMIVEL_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
        target_compile_options(${target} PRIVATE -O1)
    endif()
endfunction()

# The most cases one CTest entry of a test program runs (see lumivel_add_test): engine programs, Qt programs.
set(LUMIVEL_CASES_PER_RUN 10 CACHE STRING "Most test cases of an engine test program one CTest entry runs")
set(LUMIVEL_QT_CASES_PER_RUN 8 CACHE STRING "Most test cases of a Qt test program one CTest entry runs")
set(LUMIVEL_LIST_TESTS_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/LumivelListTests.cmake")

# The kind of our own libraries. The sanitizer test tree of the whole program links them as shared libraries:
# statically, each of its ~250 test programs would carry its own instrumented copy of the reader, the shelf and
# their sanitizer metadata (some 10 GB on disk). The engine-only trees (ThreadSanitizer, fuzzing) and the
# program the run command builds keep static libraries.
if(LUMIVEL_SANITIZE AND NOT LUMIVEL_ENGINE_ONLY AND NOT LUMIVEL_FUZZ)
    set(LUMIVEL_LIBRARY_KIND SHARED)
else()
    set(LUMIVEL_LIBRARY_KIND STATIC)
endif()

include(CheckLinkerFlag)
# lld links the few hundred test programs two to three times faster than the default linker (package lld).
find_program(LUMIVEL_LLD ld.lld)
if(LUMIVEL_LLD)
    check_linker_flag(CXX "-fuse-ld=lld" LUMIVEL_LINKER_LLD)
endif()
if(LUMIVEL_LINKER_LLD)
    add_link_options(-fuse-ld=lld)
    # The check below asks the linker that links; lld only warns about an option it does not know.
    set(CMAKE_REQUIRED_FLAGS "-fuse-ld=lld -Wl,--fatal-warnings")
endif()

# Packed relative relocations: the test programs' pointer tables (sanitizer metadata above all) otherwise take a
# quarter of every binary on disk. Debian 12's lld (14) cannot pack them yet; its successors can.
# (The result is kept per linker: a tree configured before lld was there keeps a result that holds for ld only.)
if(LUMIVEL_LINKER_LLD)
    check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" LUMIVEL_LLD_PACKS_RELOCS)
    set(LUMIVEL_PACK_RELOCS ${LUMIVEL_LLD_PACKS_RELOCS})
else()
    check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" LUMIVEL_LINKER_PACKS_RELOCS)
    set(LUMIVEL_PACK_RELOCS ${LUMIVEL_LINKER_PACKS_RELOCS})
endif()
unset(CMAKE_REQUIRED_FLAGS)
if(LUMIVEL_PACK_RELOCS)
    add_link_options(-Wl,-z,pack-relative-relocs)
endif()

if(LUMIVEL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "LUMIVEL_FUZZ needs clang (configure with CC=clang CXX=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Our own targets only: third-party code never gets these.
function(lumivel_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
    # GCC 12 at -O2 reports writes "into a region of size 0" for std::atomic<bool> members reached through a
    # pointer it cannot prove non-null (a false positive of its object-size tracking); the optimised builds of
    # the run command would otherwise stop there.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
       AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-stringop-overflow)
    endif()
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_compile_options(${target} PRIVATE -Wthread-safety)
    endif()
endfunction()

# Fails the configure step when one of the given targets, or anything they link, links Qt.
function(lumivel_check_no_qt)
    foreach(start ${ARGN})
        set(queue ${start})
        set(seen "")
        while(queue)
            list(POP_FRONT queue current)
            if(current IN_LIST seen)
                continue()
            endif()
            list(APPEND seen ${current})
            if(current MATCHES "^Qt5?::" OR current MATCHES "Qt5(Core|Gui|Widgets)")
                message(FATAL_ERROR "Engine target ${start} links Qt through ${current}; the engine must stay free of Qt")
            endif()
            if(TARGET ${current})
                get_target_property(aliased ${current} ALIASED_TARGET)
                if(aliased)
                    list(APPEND queue ${aliased})
                endif()
                get_target_property(type ${current} TYPE)
                if(NOT type STREQUAL "INTERFACE_LIBRARY")
                    get_target_property(libs ${current} LINK_LIBRARIES)
                    if(libs)
                        list(APPEND queue ${libs})
                    endif()
                endif()
                get_target_property(ilibs ${current} INTERFACE_LINK_LIBRARIES)
                if(ilibs)
                    list(APPEND queue ${ilibs})
                endif()
            endif()
        endwhile()
    endforeach()
endfunction()

# The test programs of the tests labelled "threaded": the ThreadSanitizer tree of the test command builds only these
# (and what they link), since it runs no other test.
if(NOT TARGET threaded_tests)
    add_custom_target(threaded_tests)
endif()

# Registers the tests of one class (or a few sources tested together), a "part" of a test program. GUI tests link
# the shared offscreen QApplication main, CORE tests a QCoreApplication main (Qt services with an event loop but no
# window), all others GoogleTest's own main. THREADED marks tests that also run under ThreadSanitizer (label
# "threaded"). Every test takes its allocation stacks with AddressSanitizer's fast unwinder, whatever ASAN_OPTIONS
# says: the slow one walks Qt's frames (built without frame pointers) on every allocation, which doubles the CPU
# time of a Qt test program. A leak report then holds our own frames and the top frames of the library that
# allocated; the leak suppressions (tests/support/lsan.supp) match those. (FAST_UNWIND, once the choice of single
# tests, is still accepted.) SLOW_UNWIND keeps the slow unwinder for a part whose children end while Qt's own
# threads still shut down (a quit in the middle of a network push): what Qt still holds then is reached only
# through the glib frames that the suppressions name, which the fast unwinder cannot walk to.
#
# The parts of one folder of tests/ that share a main and the threaded label are linked into one test program
# (<folder>_tests, <folder>_core_tests, <folder>_gui_tests, with _threaded before _tests for the threaded ones): a
# sanitized link costs a second or more and listing a program's cases half a second, whatever it holds, and the
# test command would otherwise link and list one program per class, some 270. The part itself is an object library
# named after it, so target_compile_definitions, add_dependencies and AUTOMOC still apply to it alone; its sources
# are compiled exactly as before. The threaded programs hold only threaded parts, so the ThreadSanitizer tree
# still builds nothing but them (target threaded_tests).
#
# PROGRAM names the program of a part instead (parts of the same kind naming the same program share it): for a part
# whose cases run in many processes, each of which would otherwise also start the code of every other part, and for
# a part that replaces what the whole process shares (such as the global operator new), which must not reach the
# cases of other parts.
#
# The cases of one suite run together in one process, one CTest entry per suite, or per part of CASES_PER_RUN
# cases of a larger suite (cmake/LumivelListTests.cmake writes the entries, from the cases each part's sources
# define). CASES_PER_RUN 1 runs every case in a process of its own, for a part whose cases cannot share one.
# SHARE_KEY (a regular expression) runs the cases whose names are the same without its matches in one process, for
# cases that share what their fixture keeps. WHOLE_SUITES (a regular expression) runs every case of a suite whose
# name matches it in one process, for suites of many short cases in a part that otherwise runs few cases a process.
function(lumivel_add_test name)
    cmake_parse_arguments(T "GUI;CORE;THREADED;FAST_UNWIND;SLOW_UNWIND"
        "CASES_PER_RUN;SHARE_KEY;WHOLE_SUITES;PROGRAM" "SOURCES;LIBS" ${ARGN})
    add_library(${name} OBJECT ${T_SOURCES})
    if(T_GUI)
        target_link_libraries(${name} PRIVATE ${T_LIBS} gui_test_main Qt5::Test GTest::gmock)
        set(kind gui_)
    elseif(T_CORE)
        target_link_libraries(${name} PRIVATE ${T_LIBS} core_test_main Qt5::Test GTest::gmock)
        set(kind core_)
    else()
        target_link_libraries(${name} PRIVATE ${T_LIBS} lumivel_test_support GTest::gmock GTest::gtest_main)
        set(kind "")
    endif()
    target_compile_definitions(${name} PRIVATE LUMIVEL_TESTDATA_DIR="${LUMIVEL_TESTDATA_DIR}")
    lumivel_warnings(${name})
    # One label only: a list would be split into separate test properties.
    set(label unit)
    if(T_THREADED)
        set(label threaded)
        set(kind ${kind}threaded_)
    endif()
    set(fast_unwind 1)
    if(T_SLOW_UNWIND)
        set(fast_unwind 0)
    endif()
    # Widget and Qt service cases take a second or more each under the sanitizers, engine cases a fraction: parts
    # of a few seconds to half a minute, so that the last ones still keep every core busy. Starting a sanitized Qt
    # process and checking it for leaks at its end costs about half a CPU second: eight cases a part rather than
    # four start some 150 fewer of them.
    if(T_CASES_PER_RUN)
        set(cases_per_run ${T_CASES_PER_RUN})
    elseif(T_GUI OR T_CORE)
        set(cases_per_run ${LUMIVEL_QT_CASES_PER_RUN})
    else()
        set(cases_per_run ${LUMIVEL_CASES_PER_RUN})
    endif()
    foreach(option SHARE_KEY WHOLE_SUITES)
        if(T_${option} MATCHES ";")
            message(FATAL_ERROR "${name}: ${option} may not hold a semicolon")
        endif()
    endforeach()

    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
    string(MAKE_C_IDENTIFIER "${folder}" folder)
    set(program ${folder}_${kind}tests)
    if(T_PROGRAM)
        set(program ${T_PROGRAM})
    endif()
    if(NOT TARGET ${program})
        lumivel_add_test_program(${program} ${label})
        set_property(TARGET ${program} PROPERTY LUMIVEL_TEST_KIND "${kind}")
    endif()
    get_property(program_kind TARGET ${program} PROPERTY LUMIVEL_TEST_KIND)
    if(NOT "${program_kind}" STREQUAL "${kind}")
        message(FATAL_ERROR "${name} cannot join ${program}: its parts have another main or label")
    endif()
    target_link_libraries(${program} PRIVATE ${name})
    # What the listing needs to know of the part: its options, and the names of its sources, by which it tells
    # the part's cases from the other parts' (no two parts of a program may have sources of the same name).
    set(files "")
    foreach(source ${T_SOURCES})
        if(source MATCHES "\\.(cpp|cc|cxx)$")
            get_filename_component(file "${source}" NAME)
            get_property(owner TARGET ${program} PROPERTY LUMIVEL_TEST_FILE_${file})
            if(owner)
                message(FATAL_ERROR "${name} and ${owner} both have a source named ${file}: rename one")
            endif()
            set_property(TARGET ${program} PROPERTY LUMIVEL_TEST_FILE_${file} ${name})
            string(APPEND files " [==[${file}]==]")
        endif()
    endforeach()
    set_property(TARGET ${program} APPEND PROPERTY LUMIVEL_TEST_PARTS
        "lumivel_test_part([==[${name}]==] LABEL ${label} FAST_UNWIND ${fast_unwind} CASES_PER_RUN ${cases_per_run} SHARE_KEY [==[${T_SHARE_KEY}]==] WHOLE_SUITES [==[${T_WHOLE_SUITES}]==] FILES${files})")
endfunction()

# The test program of one folder's parts of one kind (see lumivel_add_test); `label` is the parts' label.
function(lumivel_add_test_program program label)
    add_executable(${program})
    if(label STREQUAL "threaded")
        add_dependencies(threaded_tests ${program})
    endif()
    # The parts, one call of lumivel_test_part each, written once every part is known (and only when they change);
    # a change of a part's options links the program again, which lists it again.
    set(parts_file "${CMAKE_CURRENT_BINARY_DIR}/${program}_parts.cmake")
    file(GENERATE OUTPUT "${parts_file}"
        CONTENT "$<JOIN:$<TARGET_PROPERTY:${program},LUMIVEL_TEST_PARTS>,\n>\n")
    set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS "${parts_file}")
    set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${program}_tests.cmake")
    set(list_command "${CMAKE_COMMAND}" -D "PROGRAM=$<TARGET_FILE:${program}>" -D "CTEST_FILE=${ctest_file}"
        -D "WORK_DIR=${CMAKE_CURRENT_BINARY_DIR}" -D "PARTS_FILE=${parts_file}" -D "TEST_TIMEOUT=300"
        -P "${LUMIVEL_LIST_TESTS_SCRIPT}")
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${program}_include.cmake")
    # The test cases are listed when the program is linked, so the listings run side by side with the rest of the
    # build; listed before the tests instead, CTest runs them one after the other while reading its test files (some
    # 50 sanitized programs: a minute of one busy core on a two-core machine). ThreadSanitizer programs still list
    # before the tests: their shadow memory needs the address randomisation that only the test run turns down.
    if(LUMIVEL_SANITIZE MATCHES "thread")
        string(REPLACE ";" "]==] [==[" list_args "${list_command}")
        file(GENERATE OUTPUT "${include_file}" CONTENT
"if(NOT EXISTS [==[${ctest_file}]==] OR [==[$<TARGET_FILE:${program}>]==] IS_NEWER_THAN [==[${ctest_file}]==])
    execute_process(COMMAND [==[${list_args}]==] RESULT_VARIABLE listed)
    if(NOT listed EQUAL 0)
        add_test([==[${program}_NOT_LISTED]==] [==[${program}_NOT_LISTED]==])
        set_tests_properties([==[${program}_NOT_LISTED]==] PROPERTIES LABELS ${label})
        return()
    endif()
endif()
include([==[${ctest_file}]==])
")
    else()
        add_custom_command(TARGET ${program} POST_BUILD COMMAND ${list_command} BYPRODUCTS "${ctest_file}" VERBATIM)
        file(WRITE "${include_file}"
"if(EXISTS [==[${ctest_file}]==])
    include([==[${ctest_file}]==])
else()
    add_test([==[${program}_NOT_BUILT]==] [==[${program}_NOT_BUILT]==])
    set_tests_properties([==[${program}_NOT_BUILT]==] PROPERTIES LABELS ${label})
endif()
")
    endif()
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# Registers one libFuzzer target; the CI runs each for a bounded time (see scripts/test.sh). Target `fuzzers`
# builds them all and only what they link (not the character table every tree has).
function(lumivel_add_fuzzer name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT TARGET fuzzers)
        add_custom_target(fuzzers)
    endif()
    add_dependencies(fuzzers ${name})
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    lumivel_warnings(${name})
endfunction()

# Fails the configure step when a source file under `dir` (relative to the project root) includes a header that
# matches `pattern`: keeps the arrows between layers pointing one way. `what` names the rule in the message.
function(lumivel_check_includes dir pattern what)
    file(GLOB_RECURSE sources "${PROJECT_SOURCE_DIR}/${dir}/*.h" "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
    foreach(source ${sources})
        # Depends on every checked file, so adding a bad include re-runs the check on the next build.
        set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
        file(STRINGS "${source}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${pattern})")
        if(hits)
            file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${source}")
            list(GET hits 0 first)
            message(FATAL_ERROR "${rel} breaks the layer rule (${what}): ${first}")
        endif()
    endforeach()
endfunction()

# Gives every library of ours with several sources a precompiled header of its own, and lets every test program
# use one of two shared ones (GoogleTest, or GoogleTest with Qt and Qt Test): a test program has one or two
# sources, too few to pay for a header of its own. Called once at the end of the top-level CMakeLists.txt.
function(lumivel_precompile_headers)
    if(LUMIVEL_PCH AND NOT LUMIVEL_USE_PCH)
        # GCC refuses a shared header built under other definitions (-Winvalid-pch under -Werror).
        message(STATUS "LUMIVEL_PCH is for clang; ${CMAKE_CXX_COMPILER_ID} builds without precompiled headers")
    endif()
    if(NOT LUMIVEL_USE_PCH)
        return()
    endif()
    set(header "${PROJECT_SOURCE_DIR}/cmake/pch/CommonHeaders.h")
    set(donor_source "${PROJECT_BINARY_DIR}/lumivel_pch_donor.cpp")
    file(WRITE "${donor_source}" "// Only carries the shared precompiled header of the test programs.\n")
    # A shared header must be built with the definitions and code model of its users: the test programs' own
    # values of these definitions, and position-independent code (Qt's programs need it, so all of them get it).
    set(test_definitions LUMIVEL_TESTDATA_DIR="${LUMIVEL_TESTDATA_DIR}")
    if(TARGET GTest::gtest)
        add_library(lumivel_pch_tests OBJECT "${donor_source}")
        target_link_libraries(lumivel_pch_tests PRIVATE GTest::gtest)
        target_compile_definitions(lumivel_pch_tests PRIVATE ${test_definitions})
        target_compile_options(lumivel_pch_tests PRIVATE -fPIC)
        target_precompile_headers(lumivel_pch_tests PRIVATE "${header}")
    endif()
    if(TARGET GTest::gtest AND NOT LUMIVEL_ENGINE_ONLY)
        add_library(lumivel_pch_qt_tests OBJECT "${donor_source}")
        target_link_libraries(lumivel_pch_qt_tests PRIVATE GTest::gtest Qt5::Widgets Qt5::Test)
        target_compile_definitions(lumivel_pch_qt_tests PRIVATE ${test_definitions})
        target_compile_options(lumivel_pch_qt_tests PRIVATE -fPIC)
        target_precompile_headers(lumivel_pch_qt_tests PRIVATE "${header}")
    endif()

    set(dirs "${PROJECT_SOURCE_DIR}")
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
        list(APPEND dirs ${subdirs})
        get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target ${targets})
            if(target MATCHES "^lumivel_pch_")
                continue()
            endif()
            get_target_property(type ${target} TYPE)
            get_target_property(libs ${target} LINK_LIBRARIES)
            if(NOT libs)
                set(libs "")
            endif()
            # Test parts are object libraries (see lumivel_add_test); the programs they make up have no source.
            set(test_part OFF)
            if(type STREQUAL "EXECUTABLE" OR type STREQUAL "OBJECT_LIBRARY")
                set(test_part ON)
            endif()
            if(test_part AND ("gui_test_main" IN_LIST libs OR "core_test_main" IN_LIST libs)
               AND TARGET lumivel_pch_qt_tests)
                target_compile_options(${target} PRIVATE -fPIC)
                target_precompile_headers(${target} REUSE_FROM lumivel_pch_qt_tests)
            elseif(test_part AND "GTest::gtest_main" IN_LIST libs AND TARGET lumivel_pch_tests)
                target_compile_options(${target} PRIVATE -fPIC)
                target_precompile_headers(${target} REUSE_FROM lumivel_pch_tests)
            elseif(type MATCHES "^(SHARED|STATIC|MODULE|OBJECT)_LIBRARY$" OR type STREQUAL "EXECUTABLE")
                get_target_property(sources ${target} SOURCES)
                list(FILTER sources INCLUDE REGEX "\\.cpp$")
                list(LENGTH sources count)
                if(count GREATER_EQUAL 4)
                    target_precompile_headers(${target} PRIVATE "${header}")
                endif()
            endif()
        endforeach()
    endwhile()
endfunction()
