# What the Linux cross builds share, with Debian's cross compilers and the C
# library of their machine under /usr/TRIPLET; each machine's toolchain file
# names the triplet and qemu-user's emulator for it and then includes this.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${GLIMRAX_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${GLIMRAX_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs that the build or the tests run start under qemu-user, which
# finds the machine's dynamic loader and C library under /usr/TRIPLET.
set(CMAKE_CROSSCOMPILING_EMULATOR ${GLIMRAX_CROSS_EMULATOR} -L /usr/${GLIMRAX_CROSS_TRIPLET})
