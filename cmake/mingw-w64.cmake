# Toolchain for 64-bit Windows builds with Debian's mingw-w64 (posix thread model),
# whose test programs run under wine. tools/windows-test.sh uses it.
#
#   QVHX_WIN64_DEPS  the prefix holding the libraries built for Windows (FreeType,
#                    GoogleTest) and the headers-only ones (RapidJSON)
#   QVHX_WINEPREFIX  the wine prefix the tests run in, the build's own

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_qvhx_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_qvhx_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_qvhx_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_qvhx_triple}-windres)

# try_compile re-reads this file in a folder of its own: hand the settings on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QVHX_WIN64_DEPS QVHX_WINEPREFIX)
if(NOT QVHX_WIN64_DEPS)
  set(QVHX_WIN64_DEPS ${CMAKE_BINARY_DIR}/deps/prefix)
endif()
if(NOT QVHX_WINEPREFIX)
  set(QVHX_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
endif()

# Libraries and packages come from the Windows prefixes only, never from the build
# machine's /usr; programs (the build's own tools) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${_qvhx_triple} ${QVHX_WIN64_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The headers-only libraries have no package of their own to add their folder.
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${QVHX_WIN64_DEPS}/include)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${QVHX_WIN64_DEPS}/include)

# M_PI and the other constants of <cmath>, which glibc offers in every mode.
set(CMAKE_C_FLAGS_INIT "-D_USE_MATH_DEFINES")
set(CMAKE_CXX_FLAGS_INIT "-D_USE_MATH_DEFINES")

# The C++ runtime linked into each binary, so wine needs no mingw DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# CTest and gtest_discover_tests run the Windows programs through wine. Wine's errors of
# every channel reach standard error (shown with a failed test), so that a program wine
# could not start says why; the two channels that only say there is no display are off.
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${QVHX_WINEPREFIX} WINEDEBUG=-all,err+all,err-winediag,err-systray
    /usr/lib/wine/wine64)
