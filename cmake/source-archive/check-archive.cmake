# Checks a source archive the way a user starts from it: it unpacks, and the
# unpacked tree configures against the JUCE it carries, not the system's.
#   cmake -DARCHIVE=<zip> -DBINARY_DIR=<scratch parent> -DGENERATOR=<cmake generator> -P check-archive.cmake
cmake_minimum_required(VERSION 3.22)

get_filename_component(name "${ARCHIVE}" NAME_WLE)
set(scratch "${BINARY_DIR}/source-archive-check")
set(tree "${scratch}/${name}")
file(REMOVE_RECURSE "${scratch}")
file(MAKE_DIRECTORY "${scratch}")

# A standard unzip reads it too, where there is one.
find_program(UNZIP unzip)
if(UNZIP)
    execute_process(COMMAND "${UNZIP}" -tq "${ARCHIVE}" RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(failed)
        message(FATAL_ERROR "unzip -t ${ARCHIVE} failed:\n${output}")
    endif()
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${ARCHIVE}" WORKING_DIRECTORY "${scratch}" RESULT_VARIABLE failed)
if(failed OR NOT EXISTS "${tree}/CMakeLists.txt")
    message(FATAL_ERROR "${ARCHIVE} does not unpack into ${name}/")
endif()

foreach(needed BUILDING LICENSE THIRD-PARTY-NOTICES cmake/install-deps.sh
        third_party/JUCE/modules/juce_core/juce_core.h
        third_party/JUCE/modules/juce_audio_processors/format_types/VST3_SDK/LICENSE.txt)
    if(NOT EXISTS "${tree}/${needed}")
        message(FATAL_ERROR "${name}/${needed} is missing from the archive")
    endif()
endforeach()
if(NOT EXISTS "${tree}/third_party/JUCE/copyright" AND NOT EXISTS "${tree}/third_party/JUCE/LICENSE.md")
    message(FATAL_ERROR "JUCE's licence is missing from the archive")
endif()

execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${tree}" -B "${tree}/build" -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=Release
    RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed)
    message(FATAL_ERROR "The unpacked archive does not configure:\n${output}")
endif()

file(STRINGS "${tree}/build/CMakeCache.txt" juceDir REGEX "^JUCE_DIR:")
file(STRINGS "${tree}/build/CMakeCache.txt" modulesDir REGEX "^JUCE_MODULES_DIR:")
foreach(entry IN ITEMS "${juceDir}" "${modulesDir}")
    string(REGEX REPLACE "^[^=]*=" "" path "${entry}")
    file(REAL_PATH "${path}" path)
    file(REAL_PATH "${tree}" realTree)
    string(FIND "${path}/" "${realTree}/third_party/JUCE/" at)
    if(NOT at EQUAL 0)
        message(FATAL_ERROR "The unpacked archive configured against a JUCE outside it: ${entry}")
    endif()
endforeach()

file(REMOVE_RECURSE "${scratch}")
message(STATUS "${name}.zip unpacks and configures against the JUCE it carries")
