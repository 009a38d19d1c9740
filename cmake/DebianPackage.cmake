# The Debian package that `cpack -G DEB` builds in the build folder: the
# program, its manual page, its licence and the systemd units under /usr,
# and the Debian changelog and the lintian overrides that only a package has.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glimrax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The Debian revision: the packaging is versioned apart from the program, and
# the package's changelog is changelog.Debian.gz.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_VENDOR "Glimrax developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "random cloak failures for the players of a host game")
set(CPACK_PACKAGE_DESCRIPTION
  "Glimrax walks the players of a multi-player host game once and makes each
cloaked player's cloak fail with odds of about one in a number given. A
failure drops the cloak or spends one unit of the ship's cloak reserve, is
told to the player in the game's message file, logged in its log file, and
written back to the game's data files at once. Made to run unattended from
cron, it ends with an exit status that scripts can test.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Glimrax developers")
# utils, not games: it is a tool for the operator, and Debian keeps the section
# games for packages that install a game under /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The package is for the machine its program runs on: the compiler's target
# (aarch64-linux-gnu in a cross build) in Debian's name for it (arm64), not
# the machine that packs it.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
  OUTPUT_VARIABLE GLIMRAX_TARGET_TRIPLET OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
find_program(GLIMRAX_DPKG_ARCHITECTURE dpkg-architecture)
if(GLIMRAX_DPKG_ARCHITECTURE)
  # It warns when the build machine's C compiler is of another target.
  execute_process(COMMAND ${GLIMRAX_DPKG_ARCHITECTURE} --host-type ${GLIMRAX_TARGET_TRIPLET}
                          --query DEB_HOST_ARCH
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
# Depends from the libraries the program is linked against, if any: a static
# program needs none. In a cross build they are the C library of the
# program's machine, from Debian's cross package of it
# (cmake/DebianCrossDepends.cmake, when packing).
if(CMAKE_CROSSCOMPILING)
  find_program(GLIMRAX_DPKG_SHLIBDEPS dpkg-shlibdeps REQUIRED)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libc.so.6
    OUTPUT_VARIABLE GLIMRAX_TARGET_LIBC OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  get_filename_component(GLIMRAX_TARGET_LIBRARIES ${GLIMRAX_TARGET_LIBC} DIRECTORY)
  get_filename_component(CPACK_GLIMRAX_TARGET_LIBRARIES ${GLIMRAX_TARGET_LIBRARIES} REALPATH)
  set(CPACK_GLIMRAX_DPKG_SHLIBDEPS ${GLIMRAX_DPKG_SHLIBDEPS})
  set(CPACK_GLIMRAX_PROGRAM ${PROJECT_BINARY_DIR}/glimrax)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/DebianCrossDepends.cmake)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
# Stripping would change the program file and so fail its integrity check.
set(CPACK_STRIP_FILES OFF)

# The files only the package has are installed as the component debian, which
# `cmake --install` leaves out; CPack installs everything and then it.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION share/lintian/overrides
        RENAME glimrax COMPONENT debian EXCLUDE_FROM_ALL)
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")
# The changelog is written and the folders' modes set when packing; CPack
# hands the scripts the CPACK_ variables alone.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianChangelog.cmake
                            ${CMAKE_CURRENT_LIST_DIR}/DebianFolderModes.cmake)
set(CPACK_GLIMRAX_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_GLIMRAX_GZIP ${GLIMRAX_GZIP})
include(CPack)
