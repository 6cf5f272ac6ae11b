# Our own files build warning-free; JUCE's module sources are left alone
# (g++ 12 warns in a few of them in Release).
option(UVO_WERROR "Treat warnings in the plug-in's own sources as errors" ON)

function(uvo_strict_warnings sources)
    if(UVO_WERROR AND NOT MSVC)
        set_source_files_properties(${sources} PROPERTIES COMPILE_OPTIONS "-Werror")
    endif()
endfunction()
