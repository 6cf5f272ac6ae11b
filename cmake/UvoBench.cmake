# Benchmarks:
#   UvoWindowBench  `make bench-window`: the built bundle's editor in a real window on an X
#                   server, its message thread's CPU from the OS beside a plain JUCE window's
#   UvoBench        `make bench`: Google Benchmark cases, headless, each beside a baseline
#                   measured in the same run; the quick inner loop

# Loads the bundle through UvoVst3Hosting and drives the X server itself: Linux with X11 only.
find_package(X11)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND X11_FOUND AND X11_Xtst_FOUND)
    file(GLOB UVO_WINDOW_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/window/*.cpp)
    add_executable(UvoWindowBench EXCLUDE_FROM_ALL ${UVO_WINDOW_BENCH_SOURCES})
    target_link_libraries(UvoWindowBench PRIVATE
        UvoVst3Hosting
        X11::X11
        X11::Xtst
        juce::juce_recommended_warning_flags)
    add_dependencies(UvoWindowBench Uvo_VST3)
else()
    message(STATUS "Not Linux with X11 and XTest: no UvoWindowBench target")
endif()

find_package(benchmark QUIET)
if(NOT benchmark_FOUND)
    message(STATUS "Google Benchmark not found: no UvoBench target")
    return()
endif()

file(GLOB UVO_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
add_executable(UvoBench EXCLUDE_FROM_ALL ${UVO_BENCH_SOURCES})
target_include_directories(UvoBench PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/bench
    $<TARGET_PROPERTY:Uvo,INCLUDE_DIRECTORIES>)
target_compile_definitions(UvoBench PRIVATE $<TARGET_PROPERTY:Uvo,COMPILE_DEFINITIONS>)
target_link_libraries(UvoBench PRIVATE
    Uvo
    juce::juce_recommended_config_flags
    benchmark::benchmark)

