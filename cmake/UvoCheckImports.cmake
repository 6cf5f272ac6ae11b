# cmake -DMODULE=<dll> -DOBJDUMP=<objdump> -P cmake/UvoCheckImports.cmake
#
# Fails when a Windows module imports a DLL that a Windows machine does not have
# by itself. The GCC runtime, libstdc++ and winpthreads are linked in statically
# (cmake/mingw-w64-x86_64.cmake), and so are zlib, libpng and libjpeg-turbo: a
# module still asking for libstdc++-6.dll or libwinpthread-1.dll would fail to
# load in the user's host.

cmake_minimum_required(VERSION 3.22)

# Windows' own DLLs, as they can turn up in a mingw module's import table.
set(systemDlls
    advapi32 comctl32 comdlg32 crypt32 d2d1 dwrite dxgi gdi32 imm32 kernel32 msvcrt
    ole32 oleaut32 opengl32 rpcrt4 setupapi shell32 shlwapi user32 uuid version
    winhttp wininet winmm winspool ws2_32 wsock32)

execute_process(COMMAND "${OBJDUMP}" -p "${MODULE}"
    OUTPUT_VARIABLE dump
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} could not read ${MODULE}")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
if(NOT lines)
    message(FATAL_ERROR "No import table found in ${MODULE}")
endif()

set(imports)
set(foreign)
foreach(line IN LISTS lines)
    string(REGEX REPLACE "DLL Name: " "" dll "${line}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" lower)
    string(REGEX REPLACE "\\.dll$" "" base "${lower}")
    list(APPEND imports "${dll}")
    # api-ms-win-* are the API sets every Windows since 7 resolves itself.
    if(NOT base IN_LIST systemDlls AND NOT base MATCHES "^api-ms-win-")
        list(APPEND foreign "${dll}")
    endif()
endforeach()

list(JOIN imports " " importText)
if(foreign)
    list(JOIN foreign " " foreignText)
    message(FATAL_ERROR "${MODULE} imports DLLs that Windows does not provide: ${foreignText}\n"
                        "(all imports: ${importText})")
endif()
message(STATUS "Windows system DLLs only: ${importText}")
