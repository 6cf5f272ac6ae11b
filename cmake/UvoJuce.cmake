# JUCE's modules, compiled once per build configuration.
#
# JUCE hands its modules to CMake as interface libraries that carry their
# sources, so every target linking one compiles its own copy of the module's
# large unity files. Instead, the plug-in's modules go into one static library,
# UvoJuce, built exactly as the plug-in's shared code would build them (its
# JucePlugin_ settings included). The plug-in links it, and so do the test
# binaries that would otherwise compile the same modules again:
#   Uvo (shared code)  -> UvoJuce   and through it UvoTests, UvoAllocTests, UvoBench
#   UvoHostTests,      -> UvoVst3Hosting -> UvoJuce: JUCE's VST3 hosting in one
#   UvoWindowBench                  unit of its own, since the plug-in itself hosts nothing
#   UvoDspTests        juce_core and juce_audio_basics only, of its own: it must
#                      build without any GUI module

# uvo_add_juce_library(<name> PLUGIN <shared code target> MODULES <juce::module>...)
function(uvo_add_juce_library name)
    cmake_parse_arguments(ARG "" "PLUGIN" "MODULES" ${ARGN})

    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE ${ARG_MODULES}
        PUBLIC juce::juce_recommended_config_flags)
    # Debian's JUCE reads PNG and JPEG through the system libraries; JUCE's own
    # targets link them the same way.
    if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries(${name} PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
    # Elsewhere (Windows) there is no such target, but the modules still include
    # png.h, jpeglib.h and zlib.h: the libraries built for that system are linked
    # (for the mingw cross build, cmake/install-windows-deps.sh builds them).
    if(NOT TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS AND NOT APPLE)
        find_package(PNG REQUIRED)
        find_package(JPEG REQUIRED)
        find_package(ZLIB REQUIRED)
        target_link_libraries(${name} PRIVATE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
    endif()
    # It also builds juce_audio_formats' Ogg Vorbis and FLAC readers against the
    # system libraries: whatever pulls that object in (juce_dsp does) needs them.
    # Where they are missing (no Windows build of them here) the readers are
    # left out: the plug-in reads no audio files.
    set(vorbisFound TRUE)
    foreach(lib vorbisfile vorbisenc vorbis ogg FLAC)
        find_library(UVO_SYSTEM_LIB_${lib} ${lib})
        if(UVO_SYSTEM_LIB_${lib})
            target_link_libraries(${name} PRIVATE ${UVO_SYSTEM_LIB_${lib}})
        elseif(NOT lib STREQUAL "FLAC")
            set(vorbisFound FALSE)
        endif()
    endforeach()
    if(NOT vorbisFound)
        target_compile_definitions(${name} PUBLIC JUCE_USE_OGGVORBIS=0)
    endif()
    if(NOT UVO_SYSTEM_LIB_FLAC)
        target_compile_definitions(${name} PUBLIC JUCE_USE_FLAC=0)
    endif()

    # What code using the modules needs: their include paths and settings,
    # without their sources.
    foreach(module IN LISTS ARG_MODULES)
        target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${module},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()

    # The plug-in's own settings (JucePlugin_Name, JUCE_SHARED_CODE, ...), which
    # a few module sources read, so the modules come out as they would inside
    # the shared code target.
    get_target_property(pluginDefinitions ${ARG_PLUGIN} COMPILE_DEFINITIONS)
    if(pluginDefinitions)
        target_compile_definitions(${name} PRIVATE ${pluginDefinitions})
    endif()

    # As for the shared code: position independent (it ends up in the VST3
    # module) and nothing exported from the bundle but its entry points.
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()
