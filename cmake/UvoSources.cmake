# Source lists, one per layer (each built into a library of its own, see
# cmake/UvoLayers.cmake). New files are picked up without editing this file.
#
# The pure DSP set (curve shapes and the engine classes that never see the
# processor or the GUI) is also compiled on its own into UvoDspTests, which
# links juce_core and juce_audio_basics only.

file(GLOB UVO_SHAPES_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/shapes/*.cpp)
file(GLOB UVO_ENGINE_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/engine/*.cpp)
file(GLOB_RECURSE UVO_EDITOR_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/editor/*.cpp)
file(GLOB UVO_RESOURCE_FILES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.png)

set(UVO_DSP_SOURCES ${UVO_SHAPES_SOURCES} ${UVO_ENGINE_SOURCES})
list(FILTER UVO_DSP_SOURCES EXCLUDE REGEX "/engine/(UvoAudioProcessor|Parameters)[^/]*\\.cpp$")
