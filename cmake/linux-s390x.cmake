# Cross-builds Glimrax for 64-bit IBM Z Linux (Debian's s390x), the
# big-endian machine on which the tests show that every field of the host
# files is read and written little-endian, run under qemu-user:
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/linux-s390x.cmake
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(GLIMRAX_CROSS_TRIPLET s390x-linux-gnu)
set(GLIMRAX_CROSS_EMULATOR qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
