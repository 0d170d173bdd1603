# Cross-building for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix): the
# posix thread model, so that std::thread and std::mutex work. tools/build-windows.sh uses it;
# libraries built for Windows are found under CMAKE_PREFIX_PATH (given on the command line) and
# under the cross compiler's own folder, never among the machine's Linux libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ICOGEN_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ICOGEN_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ICOGEN_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${ICOGEN_MINGW_HOST}-windres)
set(CMAKE_AR ${ICOGEN_MINGW_HOST}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ICOGEN_MINGW_HOST}-gcc-ranlib-posix CACHE FILEPATH "")

# ICOGEN_WINDOWS_DEPS: the folder the Windows builds of libpng, libjpeg-turbo, giflib and GoogleTest
# were installed into.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ICOGEN_MINGW_HOST})
if(ICOGEN_WINDOWS_DEPS)
    list(APPEND CMAKE_FIND_ROOT_PATH ${ICOGEN_WINDOWS_DEPS})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ICOGEN_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static libraries only: the .exe must run without any DLL beside it.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs and other programs the build runs are started through Wine.
find_program(ICOGEN_WINE NAMES wine)
if(ICOGEN_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ICOGEN_WINE})
endif()
