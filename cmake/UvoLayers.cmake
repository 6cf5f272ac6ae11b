# The plug-in's code in three layers, each a static library that sees only
# itself and the layers below it:
#   UvoShapes  shapes/  curve data, tables, files            -> UvoJuce
#   UvoEngine  engine/  DSP, parameters, the processor and
#                       the model it hands the editor        -> UvoShapes
#   UvoEditor  editor/  the window                           -> UvoEngine
#
# Every file includes with root-relative paths ("engine/PumpEngine.h"). A layer's
# include root holds one link, named after the layer, to its folder; the roots
# of the layers below come with the libraries it links. A shapes/ file that
# includes "engine/..." therefore finds nothing and fails to compile. The
# roots live in the build folder, under layers/.

set(UVO_LAYER_ROOT "${CMAKE_CURRENT_BINARY_DIR}/layers")

# uvo_add_layer(<target> <folder> SOURCES <file>... LINKS <target>...)
function(uvo_add_layer target folder)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})

    set(root "${UVO_LAYER_ROOT}/${folder}")
    file(MAKE_DIRECTORY "${root}")
    if(NOT EXISTS "${root}/${folder}")
        file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC RESULT linked)
        if(NOT linked EQUAL 0)
            message(FATAL_ERROR "Cannot link ${root}/${folder} to the ${folder} folder: ${linked}")
        endif()
    endif()

    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC "${root}")
    target_link_libraries(${target}
        PUBLIC
            ${ARG_LINKS}
            juce::juce_recommended_config_flags
        PRIVATE
            juce::juce_recommended_warning_flags)
    # Built as the plug-in's shared code is: with its JucePlugin_ settings, and
    # nothing exported from the bundle but its entry points.
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Uvo,COMPILE_DEFINITIONS>)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)

    uvo_strict_warnings("${ARG_SOURCES}")
    # The editor evaluates the same inline curve functions as the engine, so
    # every layer is built the same way: the curve it draws is the one that plays.
    uvo_exact_float_math("${ARG_SOURCES}")
endfunction()

# uvo_add_layers(PLUGIN <shared code target>)
function(uvo_add_layers)
    cmake_parse_arguments(ARG "" "PLUGIN" "" ${ARGN})

    uvo_add_layer(UvoShapes shapes SOURCES ${UVO_SHAPES_SOURCES} LINKS UvoJuce)
    uvo_add_layer(UvoEngine engine SOURCES ${UVO_ENGINE_SOURCES} LINKS UvoShapes)
    uvo_add_layer(UvoEditor editor SOURCES ${UVO_EDITOR_SOURCES} LINKS UvoEngine)
    if(TARGET UvoResources)
        target_link_libraries(UvoEditor PRIVATE UvoResources)
    endif()

    # The processor's createEditor is defined by the editor layer. The engine
    # needs it when linked, never when compiled: a link-time dependency only,
    # which CMake resolves by listing the two libraries twice.
    target_link_libraries(UvoEngine INTERFACE $<LINK_ONLY:UvoEditor>)

    target_link_libraries(${ARG_PLUGIN} PUBLIC UvoEditor)
endfunction()

# Proves the layering at test time: a file of each layer that includes a layer
# above it must fail to compile, and one that includes every layer it may see
# must compile. Each probe is a one-file object library left out of the normal
# build; ctest builds it and reads the compiler's verdict.
function(uvo_add_layer_checks)
    set(probes "${CMAKE_CURRENT_SOURCE_DIR}/tests/layers")
    # name | layer the probe belongs to | expected: pass or a header it must not find
    set(cases
        "ShapesSeeOnlyShapes|UvoShapes|engine/ParamSnapshot.h"
        "EngineSeesNoEditor|UvoEngine|editor/look/Palette.h"
        "EditorSeesAllLayers|UvoEditor|pass")
    foreach(case IN LISTS cases)
        string(REPLACE "|" ";" fields "${case}")
        list(GET fields 0 name)
        list(GET fields 1 layer)
        list(GET fields 2 expected)

        set(probe UvoLayerProbe${name})
        add_library(${probe} OBJECT EXCLUDE_FROM_ALL "${probes}/${name}.cpp")
        target_link_libraries(${probe} PRIVATE ${layer})
        target_compile_definitions(${probe} PRIVATE $<TARGET_PROPERTY:${layer},COMPILE_DEFINITIONS>)

        add_test(NAME UvoLayers.${name}
            COMMAND ${CMAKE_COMMAND} --build ${CMAKE_CURRENT_BINARY_DIR} --target ${probe} --config $<CONFIG>)
        if(expected STREQUAL "pass")
            set_tests_properties(UvoLayers.${name} PROPERTIES LABELS UvoLayers RESOURCE_LOCK UvoBuildTree)
        else()
            # Passes only on the missing header, not on any other compile error.
            string(REPLACE "." "\\." header "${expected}")
            set_tests_properties(UvoLayers.${name} PROPERTIES
                LABELS UvoLayers
                RESOURCE_LOCK UvoBuildTree
                PASS_REGULAR_EXPRESSION "${header}: No such file|'${header}' file not found|Cannot open include file: '${header}'")
        endif()
    endforeach()
endfunction()
