# Cross-builds glimrax.exe for 64-bit Windows, and runs what the build and
# the tests start through wine: cmake -S . -B build-windows
#   -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(GLIMRAX_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
