# Cross-builds glimrax.exe for 32-bit Windows (x86), and runs what the build
# and the tests start through 32-bit wine: cmake -S . -B build-windows-x86
#   -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(GLIMRAX_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
