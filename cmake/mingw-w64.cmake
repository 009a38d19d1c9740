# What the Windows cross builds share, with Debian's mingw-w64 (the
# posix-threads variant of GCC); each machine's toolchain file names the
# triplet and then includes this.
set(CMAKE_SYSTEM_NAME Windows)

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
# that keeps wine in the build folder's own prefix (tools/wine_run.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
