# Writes Uvo-<version>-source.zip, the complete source of the bundle this build
# makes: the project's committed tree (git archive of HEAD), the JUCE modules
# the build compiles in (the VST3 SDK comes inside juce_audio_processors) with
# their licence files, JUCE's CMake package made relative to the archive, and a
# BUILDING note. Run by the UvoSourceArchive target (`make source-archive`):
#   cmake -DSOURCE_DIR= -DBINARY_DIR= -DVERSION= -DJUCE_DIR= -DJUCE_VERSION=
#         -DJUCE_MODULES_DIR= -DMODULES=<comma-separated module names>
#         [-DWINDOWS_SOURCES=<folder>] -P make-archive.cmake
# The Windows module carries libpng and libjpeg-turbo, built by
# cmake/install-windows-deps.sh from Debian's source packages: those in
# WINDOWS_SOURCES, when it holds them, go into third_party/windows/ (a machine
# that never built for Windows makes the archive without them).
cmake_minimum_required(VERSION 3.22)

foreach(var SOURCE_DIR BINARY_DIR VERSION JUCE_DIR JUCE_VERSION JUCE_MODULES_DIR MODULES)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "make-archive.cmake: ${var} is not set")
    endif()
endforeach()

set(name "Uvo-${VERSION}-source")
set(stageRoot "${BINARY_DIR}/source-archive")
set(stage "${stageRoot}/${name}")
set(archive "${BINARY_DIR}/${name}.zip")
set(juceRoot "${stage}/third_party/JUCE")

file(REMOVE_RECURSE "${stageRoot}")
file(REMOVE "${archive}")
file(MAKE_DIRECTORY "${stageRoot}")

# --- the project's committed tree
find_package(Git QUIET)
if(NOT GIT_FOUND)
    message(FATAL_ERROR "make source-archive needs git: the archive holds the committed tree.")
endif()
execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --verify HEAD
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
if(failed)
    message(FATAL_ERROR "${SOURCE_DIR} is not a git checkout: make source-archive works from the project's repository.")
endif()
execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
    OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE)
if(changes)
    message(WARNING "Uncommitted changes are not in the archive, which holds commit ${commit}:\n${changes}")
endif()
execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" archive --format=tar "--prefix=${name}/"
        -o "${stageRoot}/tree.tar" HEAD
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "git archive failed")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf tree.tar WORKING_DIRECTORY "${stageRoot}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "Unpacking the committed tree failed")
endif()
file(REMOVE "${stageRoot}/tree.tar")

# --- the JUCE modules the build compiles in, with the modules they depend on
# (from each module's declaration block)
string(REPLACE "," ";" pending "${MODULES}")
set(modules)
while(pending)
    list(POP_FRONT pending module)
    if(module IN_LIST modules)
        continue()
    endif()
    set(header "${JUCE_MODULES_DIR}/${module}/${module}.h")
    if(NOT EXISTS "${header}")
        message(FATAL_ERROR "JUCE module ${module} not found in ${JUCE_MODULES_DIR}")
    endif()
    list(APPEND modules ${module})
    file(STRINGS "${header}" dependencyLine REGEX "^[ \t]*dependencies:")
    string(REGEX REPLACE "^[ \t]*dependencies:" "" dependencyLine "${dependencyLine}")
    string(REGEX REPLACE "[ \t,]+" ";" dependencies "${dependencyLine}")
    list(FILTER dependencies EXCLUDE REGEX "^$")
    list(APPEND pending ${dependencies})
endwhile()
list(SORT modules)
foreach(module IN LISTS modules)
    file(COPY "${JUCE_MODULES_DIR}/${module}" DESTINATION "${juceRoot}/modules")
endforeach()
if(NOT EXISTS "${juceRoot}/modules/juce_audio_processors/format_types/VST3_SDK/LICENSE.txt")
    message(FATAL_ERROR "The VST3 SDK's LICENSE.txt is not in the copied modules")
endif()

# --- JUCE's licence: upstream's LICENSE.md beside the modules, or Debian's
# copyright file for the juce-modules-source package that installed them
get_filename_component(juceTop "${JUCE_MODULES_DIR}/.." ABSOLUTE)
set(juceOrigin "JUCE ${JUCE_VERSION} from ${juceTop}")
if(EXISTS "${juceTop}/LICENSE.md")
    file(COPY "${juceTop}/LICENSE.md" DESTINATION "${juceRoot}")
elseif(EXISTS "/usr/share/doc/juce-modules-source/copyright")
    file(COPY "/usr/share/doc/juce-modules-source/copyright" DESTINATION "${juceRoot}")
    find_program(DPKG_QUERY dpkg-query)
    if(DPKG_QUERY)
        execute_process(COMMAND "${DPKG_QUERY}" -W "-f=\${Version}" juce-modules-source
            OUTPUT_VARIABLE debianVersion OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(debianVersion)
        set(juceOrigin "Debian's juce-modules-source ${debianVersion} (JUCE ${JUCE_VERSION})")
    else()
        set(juceOrigin "Debian's juce-modules-source (JUCE ${JUCE_VERSION})")
    endif()
else()
    message(FATAL_ERROR "JUCE's licence was found neither at ${juceTop}/LICENSE.md nor at "
        "/usr/share/doc/juce-modules-source/copyright: the archive must carry it.")
endif()

# --- JUCE's CMake package, found relative to the archive
set(packageDir "${juceRoot}/lib/cmake/JUCE-${JUCE_VERSION}")
file(GLOB packageFiles "${JUCE_DIR}/*")
list(FILTER packageFiles EXCLUDE REGEX "/(JUCEConfig\\.cmake|LV2_HELPER[^/]*\\.cmake)$")
file(COPY ${packageFiles} DESTINATION "${packageDir}")
file(COPY "${CMAKE_CURRENT_LIST_DIR}/JUCEConfig.cmake" DESTINATION "${packageDir}")

# --- the Windows module's statically linked libraries: the Debian source packages
# built here (each .dsc with the files it names), and the names and versions of
# those that come built with Debian's mingw-w64 packages
set(windowsSourceList "")
if(WINDOWS_SOURCES AND IS_DIRECTORY "${WINDOWS_SOURCES}")
    foreach(package libpng1.6 libjpeg-turbo)
        file(GLOB dscs "${WINDOWS_SOURCES}/${package}_*.dsc")
        foreach(dsc IN LISTS dscs)
            get_filename_component(dscName "${dsc}" NAME)
            file(STRINGS "${dsc}" lines)
            set(inFiles FALSE)
            set(named "${dscName}")
            foreach(line IN LISTS lines)
                if(line MATCHES "^Files:")
                    set(inFiles TRUE)
                elseif(inFiles AND line MATCHES "^ [0-9a-f]+ [0-9]+ ([^ ]+)$")
                    list(APPEND named "${CMAKE_MATCH_1}")
                elseif(NOT line MATCHES "^ ")
                    set(inFiles FALSE)
                endif()
            endforeach()
            foreach(file IN LISTS named)
                if(NOT EXISTS "${WINDOWS_SOURCES}/${file}")
                    message(FATAL_ERROR "${dscName} names ${file}, which is not in ${WINDOWS_SOURCES}")
                endif()
                file(COPY "${WINDOWS_SOURCES}/${file}" DESTINATION "${stage}/third_party/windows")
            endforeach()
            string(REGEX REPLACE "\\.dsc$" "" dscVersion "${dscName}")
            string(REPLACE "_" " " dscVersion "${dscVersion}")
            string(APPEND windowsSourceList "\n    ${dscVersion}")
        endforeach()
    endforeach()
endif()
if(windowsSourceList)
    set(windowsSourcesNote "third_party/windows holds the Debian source packages of the two libraries
that cmake/install-windows-deps.sh builds for mingw and the Windows module
links statically (each .dsc with the files it names; dpkg-source -x unpacks
them), from which `make windows` builds them here without downloading:${windowsSourceList}")
else()
    set(windowsSourcesNote "The machine that made this archive had not fetched the Debian source
packages of libpng1.6 and libjpeg-turbo, which cmake/install-windows-deps.sh
builds for mingw and the Windows module links statically: `make windows`
downloads them into build-windows-deps/sources, and an archive made after that
carries them in third_party/windows.")
endif()

# The rest of the Windows module's static code comes built in Debian's mingw-w64
# packages: their source packages, with the versions installed here.
find_program(DPKG_QUERY dpkg-query)
set(windowsDebianList "")
foreach(entry "gcc-mingw-w64|g++-mingw-w64-x86-64-posix|the GCC runtime (libgcc) and libstdc++"
              "mingw-w64|mingw-w64-x86-64-dev|the mingw-w64 C runtime and winpthreads"
              "libz-mingw-w64|libz-mingw-w64-dev|zlib")
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 sourcePackage)
    list(GET fields 1 binaryPackage)
    list(GET fields 2 what)
    set(version "")
    if(DPKG_QUERY)
        execute_process(COMMAND "${DPKG_QUERY}" -W "-f=\${db:Status-Status} \${source:Version} \${Version}" "${binaryPackage}"
            OUTPUT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
        if(NOT failed AND status MATCHES "^installed ([^ ]+) ([^ ]+)$")
            set(version "${CMAKE_MATCH_1} (${binaryPackage} ${CMAKE_MATCH_2})")
        endif()
    endif()
    if(NOT version)
        set(version "(${binaryPackage} is not installed on the machine that made this archive)")
    endif()
    string(APPEND windowsDebianList "\n- ${sourcePackage} ${version}:\n  ${what}")
endforeach()

# --- what this is and how to build it
string(JOIN "\n    " moduleList ${modules})
configure_file("${CMAKE_CURRENT_LIST_DIR}/BUILDING.in" "${stage}/BUILDING" @ONLY)

# --- the archive, written by CMake itself (no zip program needed)
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${archive}" --format=zip "${name}"
    WORKING_DIRECTORY "${stageRoot}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "Writing ${archive} failed")
endif()
file(REMOVE_RECURSE "${stageRoot}")
file(SIZE "${archive}" bytes)
math(EXPR kib "${bytes} / 1024")
message(STATUS "Wrote ${archive} (${kib} KiB): commit ${commit}, ${juceOrigin}")
