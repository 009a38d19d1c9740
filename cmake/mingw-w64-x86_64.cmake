# Cross-builds glimrax.exe for 64-bit Windows with Debian's mingw-w64 (the
# posix-threads variant of GCC), and runs what the build and the tests start
# through wine: cmake -S . -B build-windows
#   -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GLIMRAX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GLIMRAX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GLIMRAX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${GLIMRAX_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${GLIMRAX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and winpthread go into each program: a Windows
# machine has none of mingw's DLLs, and wine finds none either.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Programs that the build or the tests run (the test discovery, the tests
# themselves) start under wine; the project puts its own launcher here, one
# that keeps wine in the build folder's own prefix (cmake/WineLauncher.cmake).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
