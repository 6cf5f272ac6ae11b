# Every case named as a picture case exists in the test binary, so that the label
# `pictures` never silently misses a renamed or removed case.
#   cmake -DBINARY=<UvoTests> -DNAMES=<Suite.Case;...> [-DEMULATOR=<runner;args...>] -P picture-labels-test.cmake
# EMULATOR runs a cross-built binary here (Wine for the Windows build).
cmake_minimum_required(VERSION 3.22)

execute_process(
    COMMAND ${EMULATOR} "${BINARY}" --gtest_list_tests
    RESULT_VARIABLE result
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${BINARY} --gtest_list_tests failed:\n${errors}")
endif()

# The listing names a suite on a line of its own ("Suite.") and its cases indented below.
string(REPLACE "\n" ";" lines "${listing}")
set(cases "")
set(suite "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z0-9_/]+\\.)")
        set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([A-Za-z0-9_/]+)")
        list(APPEND cases "${suite}${CMAKE_MATCH_1}")
    endif()
endforeach()

set(missing "")
foreach(name IN LISTS NAMES)
    if(NOT name IN_LIST cases)
        list(APPEND missing "${name}")
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "Picture cases that the test binary does not have: ${missing}")
endif()
