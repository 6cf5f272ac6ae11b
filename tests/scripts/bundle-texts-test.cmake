# The bundle's LICENSE and THIRD-PARTY-NOTICES follow the files at the root:
# once either is newer than its copy, building Uvo_VST3 copies it again, even
# when nothing else changed and the library does not relink.
#   cmake -DSOURCE_DIR=<root> -DBUILD_DIR=<build> -DCONFIG=<config> -DBUNDLE=<Uvo.vst3> -P bundle-texts-test.cmake
# It makes the root files newer by touching them (their content is untouched).
set(texts LICENSE THIRD-PARTY-NOTICES)

foreach(text IN LISTS texts)
    file(TOUCH_NOCREATE "${SOURCE_DIR}/${text}")
endforeach()

execute_process(
    COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target Uvo_VST3 --config "${CONFIG}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Building Uvo_VST3 failed:\n${output}")
endif()

foreach(text IN LISTS texts)
    set(copy "${BUNDLE}/Contents/Resources/${text}")
    if(NOT EXISTS "${copy}")
        message(FATAL_ERROR "${copy} is missing")
    endif()
    file(TIMESTAMP "${SOURCE_DIR}/${text}" sourceTime "%s")
    file(TIMESTAMP "${copy}" copyTime "%s")
    if(copyTime LESS sourceTime)
        message(FATAL_ERROR "${text} was touched, Uvo_VST3 rebuilt, and the bundle's copy is still older")
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SOURCE_DIR}/${text}" "${copy}"
        RESULT_VARIABLE different)
    if(different)
        message(FATAL_ERROR "The bundle's ${text} differs from the root's")
    endif()
endforeach()
message(STATUS "The bundle's texts follow the root's")
