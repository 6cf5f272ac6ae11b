# Test binaries, all run by ctest:
#   UvoDspTests   - curve shapes and DSP classes, no processor and no GUI module
#   UvoTests      - processor and editor, linked against the plug-in's shared code
#   UvoAllocTests - proves the audio path allocates nothing (global new/delete counted,
#                   and malloc/calloc/realloc/free where the linker can wrap them)
#   UvoHostTests  - loads the built Uvo.vst3 through JUCE's VST3 hosting, as a DAW does

if(CMAKE_CROSSCOMPILING)
    # This system's GoogleTest libraries are built for it, not for the target:
    # the same version is built from Debian's googletest sources instead.
    set(UVO_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources, built for the target when cross-compiling")
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${UVO_GTEST_SOURCE_DIR} googletest EXCLUDE_FROM_ALL)
    foreach(lib gtest gtest_main)
        # Its headers are read as a system's are, as when installed: no warnings
        # from inside its macros (if/else in EXPECT_*) in the test files.
        get_target_property(includes ${lib} INTERFACE_INCLUDE_DIRECTORIES)
        set_property(TARGET ${lib} APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${includes})
        if(NOT TARGET GTest::${lib})
            add_library(GTest::${lib} ALIAS ${lib})
        endif()
    endforeach()
else()
    find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# The Windows tests of a cross build run here under Wine (cmake/wine-run.sh, in
# a Wine prefix of the build folder's own), listing their cases included; the
# paths built into them are Z: paths (UVO_TEST_PATH_PREFIX).
if(CMAKE_CROSSCOMPILING AND WIN32)
    if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
        # Debian's wine64 does not put its binary on PATH.
        find_program(UVO_WINE64 wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
        if(NOT UVO_WINE64)
            message(FATAL_ERROR "No wine64 to run the Windows tests (make test-windows installs it)")
        endif()
        set(CMAKE_CROSSCOMPILING_EMULATOR
            "${CMAKE_CURRENT_SOURCE_DIR}/cmake/wine-run.sh;${UVO_WINE64};${CMAKE_BINARY_DIR}/wine")
    endif()
endif()

# Each GoogleTest case becomes a ctest test of its own, run in a process of its
# own, so a skipped case shows as skipped and a failure names its case. The
# list is read from the binary when ctest starts (it may run under a
# sanitizer, which is slower to start than the build expects). Parameterised
# cases keep their own names, without a dump of the parameter's bytes.
# A case that opens real windows starts an Xvfb of its own and the others
# connect to no X server (tests/common/VirtualDisplay.h), so any number of
# them can run side by side.
function(uvo_add_gtest target)
    gtest_discover_tests(${target}
        NO_PRETTY_VALUES
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        ${ARGN}
        PROPERTIES LABELS ${target})
endfunction()

# The cases that only draw pictures for a person to look at (galleries, snapshots): they
# also carry the label `pictures`, so `ctest -L pictures` runs just them and
# `ctest -LE pictures` everything else. A case that checks pixels itself is not one of them.
set(UVO_PICTURE_TESTS
    EditorGallery.RendersEveryWidgetIntoOneImage
    PanelGallery.WritesMenuAndPanelImages
    EditorSnapshot.FactoryCurveWithThePlayheadMidCycle
    EditorSnapshot.CustomCurveInEditModeWithAStatus
    CurveViewPictures.RenderedForLooking
    CurveStripPaintTest.RendersTheStripWithAFactoryAndWithTheCustomCellSelected)

# Labels them once ctest has discovered the cases (the discovery's own include file runs
# first: it was added first).
function(uvo_label_picture_tests target)
    set(lines "")
    foreach(test IN LISTS UVO_PICTURE_TESTS)
        string(APPEND lines "set_tests_properties([=[${test}]=] PROPERTIES LABELS \"${target};pictures\")\n")
    endforeach()
    set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}PictureLabels.cmake")
    file(WRITE "${file}" "${lines}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()

file(GLOB UVO_DSP_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/dsp/*.cpp)
file(GLOB UVO_UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/unit/*.cpp)
file(GLOB UVO_ALLOC_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/alloc/*.cpp)
# The host tests and their entry point (JuceVst3Hosting.cpp is UvoVst3Hosting's).
file(GLOB UVO_HOST_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/host/*Tests.cpp)
list(APPEND UVO_HOST_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/host/HostMain.cpp)

set(UVO_TEST_COMMON_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    UVO_SOURCE_DIR="${UVO_TEST_PATH_PREFIX}${CMAKE_CURRENT_SOURCE_DIR}")

# --- pure DSP: its own small JUCE build with juce_core and juce_audio_basics only
juce_add_console_app(UvoDspTests PRODUCT_NAME "UvoDspTests")
target_sources(UvoDspTests PRIVATE ${UVO_DSP_SOURCES} ${UVO_DSP_TEST_SOURCES})
target_include_directories(UvoDspTests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_compile_definitions(UvoDspTests PRIVATE ${UVO_TEST_COMMON_DEFINITIONS})
target_link_libraries(UvoDspTests PRIVATE
    juce::juce_core
    juce::juce_audio_basics
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags
    GTest::gtest_main)
uvo_add_gtest(UvoDspTests)
# The factory block's thread-safe first build, in a process where nothing built
# it before. Each discovered case runs alone in its process too; this entry
# keeps that guarantee named, whatever becomes of the discovery.
add_test(NAME UvoDspTests.FactoryFirstBuild
    COMMAND UvoDspTests --gtest_filter=FactoryCurves.ConcurrentFirstCallsSeeOneBuiltBlock)
set_tests_properties(UvoDspTests.FactoryFirstBuild PROPERTIES LABELS UvoDspTests)

# --- tests that link the plug-in's shared code
function(uvo_add_shared_code_test name)
    add_executable(${name} ${ARGN} ${CMAKE_CURRENT_SOURCE_DIR}/tests/common/GuiTestMain.cpp)
    target_include_directories(${name} PRIVATE
        ${CMAKE_CURRENT_SOURCE_DIR}/tests
        $<TARGET_PROPERTY:Uvo,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} PRIVATE
        $<TARGET_PROPERTY:Uvo,COMPILE_DEFINITIONS>
        UVO_SOURCE_DIR="${UVO_TEST_PATH_PREFIX}${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${name} PRIVATE
        Uvo
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags
        GTest::gtest)
    uvo_add_gtest(${name})
endfunction()

uvo_add_shared_code_test(UvoTests ${UVO_UNIT_TEST_SOURCES})
uvo_label_picture_tests(UvoTests)
# The list names cases that exist.
add_test(NAME UvoBuild.PictureLabelsNameRealCases
    COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:UvoTests> "-DNAMES=${UVO_PICTURE_TESTS}"
        "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
        -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/picture-labels-test.cmake)
set_tests_properties(UvoBuild.PictureLabelsNameRealCases PROPERTIES LABELS UvoBuild)
if(UVO_ALLOC_TEST_SOURCES AND UVO_SANITIZER STREQUAL "address")
    # AddressSanitizer replaces the allocator these tests count.
    message(STATUS "UvoAllocTests left out of the AddressSanitizer build")
elseif(UVO_ALLOC_TEST_SOURCES)
    uvo_add_shared_code_test(UvoAllocTests ${UVO_ALLOC_TEST_SOURCES})
    # JUCE's HeapBlock (AudioBuffer, MidiBuffer, Array) calls the C allocator
    # directly: where the linker can wrap it, the counter sees those calls too.
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_link_options(UvoAllocTests PRIVATE
            "LINKER:--wrap=malloc,--wrap=calloc,--wrap=realloc,--wrap=free")
        target_compile_definitions(UvoAllocTests PRIVATE UVO_WRAP_C_ALLOCATOR=1)
    endif()
endif()

# --- the built bundle, loaded through JUCE's own VST3 hosting. The JUCE modules
# are the plug-in's (UvoJuce); UvoVst3Hosting adds the VST3 format.
add_executable(UvoHostTests ${UVO_HOST_TEST_SOURCES})
target_include_directories(UvoHostTests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_compile_definitions(UvoHostTests PRIVATE
    UVO_SOURCE_DIR="${UVO_TEST_PATH_PREFIX}${CMAKE_CURRENT_SOURCE_DIR}"
    UVO_JUCE_MODULES_DIR="${UVO_TEST_PATH_PREFIX}${JUCE_MODULES_DIR}")
target_link_libraries(UvoHostTests PRIVATE
    UvoVst3Hosting
    juce::juce_recommended_warning_flags
    GTest::gtest)
add_dependencies(UvoHostTests Uvo_VST3)
uvo_add_gtest(UvoHostTests)

# --- the build scripts themselves
# The bundle's licence texts follow the root's. It builds Uvo_VST3, so it runs
# alone, never while another test loads the bundle.
add_test(NAME UvoBuild.BundleTextsFollowTheRootFiles
    COMMAND ${CMAKE_COMMAND}
        -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}
        -DBUILD_DIR=${CMAKE_BINARY_DIR}
        -DCONFIG=$<CONFIG>
        -DBUNDLE=${UVO_VST3_BUNDLE}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/bundle-texts-test.cmake)
set_tests_properties(UvoBuild.BundleTextsFollowTheRootFiles PROPERTIES LABELS UvoBuild RUN_SERIAL TRUE)

# The dependency step looks for what the build uses before it calls a package manager.
add_test(NAME UvoBuild.InstallDepsLooksBeforeItInstalls
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/install-deps-test.sh
        ${CMAKE_CURRENT_SOURCE_DIR}/cmake/install-deps.sh)
set_tests_properties(UvoBuild.InstallDepsLooksBeforeItInstalls PROPERTIES LABELS UvoBuild)
