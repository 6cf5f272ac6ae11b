# Our own files build warning-free; JUCE's module sources are left alone
# (g++ 12 warns in a few of them in Release).
option(UVO_WERROR "Treat warnings in the plug-in's own sources as errors" ON)

function(uvo_strict_warnings sources)
    if(UVO_WERROR AND NOT MSVC)
        set_source_files_properties(${sources} PROPERTIES COMPILE_OPTIONS "-Werror")
    endif()
endfunction()

# The gain and curve arithmetic is written in a fixed order; no fused
# multiply-adds, so every platform computes the same samples.
function(uvo_exact_float_math sources)
    if(NOT MSVC)
        set_property(SOURCE ${sources} APPEND PROPERTY COMPILE_OPTIONS "-ffp-contract=off")
    endif()
endfunction()
