# Cross-building for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DUVO_WINDOWS_DEPS=<prefix> ...
# UVO_WINDOWS_DEPS is the prefix holding libpng and libjpeg-turbo built for mingw
# (cmake/install-windows-deps.sh puts them there); zlib comes from libz-mingw-w64-dev.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(UVO_MINGW_TRIPLE x86_64-w64-mingw32)

# The posix flavour: std::thread and std::mutex through winpthreads.
set(CMAKE_C_COMPILER ${UVO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${UVO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${UVO_MINGW_TRIPLE}-windres)

# Headers and libraries for Windows only from the mingw tree (and the prefix of the
# libraries built for it); programs, and CMake packages such as JUCE's (whose
# tools run here), from this system.
set(CMAKE_FIND_ROOT_PATH /usr/${UVO_MINGW_TRIPLE} ${UVO_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# JUCE's CMake package (Debian's juce-modules-source) lies in this system's
# multiarch folder, where a search for Windows does not look. It is fit for any
# target: JUCE itself comes as sources, and its helper juceaide runs here.
file(GLOB UVO_HOST_CMAKE_PACKAGE_DIRS LIST_DIRECTORIES true /usr/lib/*-linux-gnu*/cmake)
list(APPEND CMAKE_PREFIX_PATH ${UVO_HOST_CMAKE_PACKAGE_DIRS})

# The GCC runtime, libstdc++ and winpthreads linked in: a Windows machine has none of
# their DLLs, and a module needing them fails to load. The module and the test programs
# then import Windows' own DLLs only.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
