# Cross-builds Glimrax for 64-bit ARM Linux (Debian's arm64: a Raspberry Pi
# 3, 4 or 5 with a 64-bit system), run under qemu-user:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-arm64.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(GLIMRAX_CROSS_TRIPLET aarch64-linux-gnu)
set(GLIMRAX_CROSS_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
