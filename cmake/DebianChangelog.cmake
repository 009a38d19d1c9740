# Run by CPack before it packs the staged files (CPACK_PRE_BUILD_SCRIPTS):
# writes changelog.Debian.gz into the package's documentation folder, its
# entries signed by the package's maintainer. The maintainer is known only
# here, since it may be given when packing (cpack -D
# CPACK_DEBIAN_PACKAGE_MAINTAINER=...). gzip -9n, as Debian's policy asks:
# the same text always gives the same bytes. The changelog is a document,
# 0644, whatever the mode of its template in the source tree (gzip keeps it).
set(changelog "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_GLIMRAX_DOCDIR}/changelog.Debian")
configure_file("${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in" "${changelog}" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
execute_process(COMMAND "${CPACK_GLIMRAX_GZIP}" -9 -n -f "${changelog}" COMMAND_ERROR_IS_FATAL ANY)
