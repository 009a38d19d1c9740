# Cross-builds Glimrax for 32-bit ARM Linux with hardware floating point
# (Debian's armhf: a Raspberry Pi 2 or later with a 32-bit system), run under
# qemu-user:
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/linux-armhf.cmake
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(GLIMRAX_CROSS_TRIPLET arm-linux-gnueabihf)
set(GLIMRAX_CROSS_EMULATOR qemu-arm)
# GCC notes where the passing of an argument changed in GCC 7.1, which
# matters only for code from an older GCC linked in: the program links none.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
