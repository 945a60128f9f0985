# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers (the
# POSIX-thread variant, for std::thread). The dependencies built for Windows
# live in prefixes outside the tree, given as KORVEL_WINDOWS_PREFIXES (a list);
# scripts/windows.sh builds them and passes them in.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(korvel_mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${korvel_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${korvel_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${korvel_mingw_triple}-windres)

# Try-compiles run this file again and must see the same prefixes.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVEL_WINDOWS_PREFIXES)
set(CMAKE_FIND_ROOT_PATH /usr/${korvel_mingw_triple} ${KORVEL_WINDOWS_PREFIXES})
list(APPEND CMAKE_PREFIX_PATH ${KORVEL_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's run-time libraries (libstdc++, libgcc, winpthreads) are
# linked into every executable and DLL, so none of their DLLs is shipped.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine.
find_program(KORVEL_WINE NAMES wine wine64)
if(KORVEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVEL_WINE})
endif()
