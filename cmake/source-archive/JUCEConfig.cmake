# JUCE's CMake package as a Uvo source archive carries it: the other files in
# this folder are JUCE's own, copied from the package the release was built
# with; this one finds everything relative to itself instead of at the
# installed paths. The modules are in ../../../modules.

get_filename_component(_juce_archive_root "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

# juceaide, JUCE's build helper, writes JuceHeader.h and the sources of the
# built-in images during the build. It is a program built from JUCE's
# extras/Build/juceaide, which this archive does not carry: it is taken from
# the system (Debian's juce-modules-source 7.0.5 installs it), or from
# -DJUCE_JUCEAIDE=<path to a juceaide built from JUCE 7.0.5>.
if(NOT TARGET juce::juceaide)
    find_program(JUCE_JUCEAIDE juceaide
        HINTS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/juce /usr/lib/juce /usr/local/lib/juce
        DOC "juceaide from JUCE 7.0.5")
    if(NOT JUCE_JUCEAIDE)
        message(FATAL_ERROR "juceaide (JUCE 7.0.5's build helper) was not found. Install Debian's "
            "juce-modules-source 7.0.5, or build juceaide from JUCE 7.0.5's extras/Build/juceaide "
            "and pass -DJUCE_JUCEAIDE=<its path>. See BUILDING.")
    endif()
    add_executable(juce::juceaide IMPORTED)
    set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION "${JUCE_JUCEAIDE}")
endif()

set(JUCE_MODULES_DIR "${_juce_archive_root}/modules" CACHE INTERNAL "The path to JUCE modules")

include("${CMAKE_CURRENT_LIST_DIR}/JUCEModuleSupport.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/JUCEUtils.cmake")

file(GLOB _juce_modules LIST_DIRECTORIES true RELATIVE "${JUCE_MODULES_DIR}" "${JUCE_MODULES_DIR}/juce_*")
foreach(_juce_module IN LISTS _juce_modules)
    if(NOT TARGET juce::${_juce_module})
        juce_add_module("${JUCE_MODULES_DIR}/${_juce_module}" ALIAS_NAMESPACE juce)
    endif()
endforeach()

unset(_juce_modules)
unset(_juce_archive_root)
