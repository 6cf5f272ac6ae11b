# Benchmarks: `make bench`. Each case runs beside a baseline measured in the same run.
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

