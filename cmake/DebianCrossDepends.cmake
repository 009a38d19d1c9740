# Read by CPack before it packs a cross build (CPACK_PROJECT_CONFIG_FILE):
# the package's Depends from the C library of the program's machine, whose
# shlibs file Debian's cross package of it holds (libc6-arm64-cross).
# dpkg-shlibdeps reads it when told the machine's architecture and the
# folder of its libraries. It names the package with its architecture
# (libc6:arm64), which in a package of that architecture is the package of
# the plain name, the one that Debian's own build of the program would name.
set(ENV{DEB_HOST_ARCH} "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
set(work "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/cross-depends")
file(REMOVE_RECURSE "${work}")
file(WRITE "${work}/debian/control" "")
execute_process(
  COMMAND "${CPACK_GLIMRAX_DPKG_SHLIBDEPS}" "-l${CPACK_GLIMRAX_TARGET_LIBRARIES}" -O
          "${CPACK_GLIMRAX_PROGRAM}"
  WORKING_DIRECTORY "${work}"
  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_VARIABLE said
  RESULT_VARIABLE status)
file(REMOVE_RECURSE "${work}")
if(NOT status EQUAL 0 OR NOT found MATCHES "^shlibs:Depends=")
  message(FATAL_ERROR "dpkg-shlibdeps found no Depends for ${CPACK_GLIMRAX_PROGRAM}:\n${said}")
endif()
string(REGEX REPLACE "^shlibs:Depends=" "" depends "${found}")
string(REGEX REPLACE ":${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}( |,|$)" "\\1" depends "${depends}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
