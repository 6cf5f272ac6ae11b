# UVO_SANITIZER=address  AddressSanitizer with UndefinedBehaviorSanitizer
# UVO_SANITIZER=thread   ThreadSanitizer
# Instruments everything built here, JUCE's modules included, so a report can
# point into any of it. `make test-sanitizers` builds and runs both, each in a
# folder of its own. Any undefined behaviour ends the process, so ctest counts
# the test as failed instead of printing a report nobody reads.
set(UVO_SANITIZER "" CACHE STRING "Build with a sanitizer: address (with undefined behaviour) or thread")
set_property(CACHE UVO_SANITIZER PROPERTY STRINGS "" address thread)

if(UVO_SANITIZER STREQUAL "")
    return()
endif()

if(MSVC)
    message(FATAL_ERROR "UVO_SANITIZER is set up for GCC and Clang")
endif()

if(UVO_SANITIZER STREQUAL "address")
    set(uvoSanitizerFlags -fsanitize=address,undefined -fno-sanitize-recover=undefined)
elseif(UVO_SANITIZER STREQUAL "thread")
    set(uvoSanitizerFlags -fsanitize=thread)
else()
    message(FATAL_ERROR "UVO_SANITIZER must be empty, address or thread, not '${UVO_SANITIZER}'")
endif()

# Light optimisation keeps the instrumented tests quick; line tables give the
# reports their source lines.
add_compile_options(${uvoSanitizerFlags} -fno-omit-frame-pointer -O1 -g1)
add_link_options(${uvoSanitizerFlags})
message(STATUS "Sanitizer build: ${UVO_SANITIZER}")
