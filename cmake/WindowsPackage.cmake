# The Windows download, glimrax-<version>-windows-x86_64.zip: the stamped
# program, the README and the licence as text files, and the manual as a web
# page, all at the top of the archive, so that unpacking gives a folder that
# runs as it is.
find_program(GLIMRAX_MANDOC mandoc REQUIRED)
find_program(GLIMRAX_ZIP zip REQUIRED)
set(GLIMRAX_ZIP_NAME glimrax-${PROJECT_VERSION}-windows-x86_64)
set(GLIMRAX_ZIP_STAGE ${PROJECT_BINARY_DIR}/${GLIMRAX_ZIP_NAME})
set(GLIMRAX_ZIP_FILE ${PROJECT_BINARY_DIR}/${GLIMRAX_ZIP_NAME}.zip)
add_custom_command(OUTPUT ${GLIMRAX_ZIP_FILE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${GLIMRAX_ZIP_STAGE} ${GLIMRAX_ZIP_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GLIMRAX_ZIP_STAGE}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:glimrax> ${GLIMRAX_ZIP_STAGE}/glimrax.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${GLIMRAX_ZIP_STAGE}/README.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${GLIMRAX_ZIP_STAGE}/LICENSE.txt
  COMMAND ${GLIMRAX_MANDOC} -Thtml ${PROJECT_SOURCE_DIR}/man/glimrax.1
          > ${GLIMRAX_ZIP_STAGE}/glimrax.html
  # -X leaves out the Unix owners and times of day beyond the zip's own, -D
  # the folder entries: the archive holds four files.
  COMMAND ${GLIMRAX_ZIP} -q -X -D -j ${GLIMRAX_ZIP_FILE} ${GLIMRAX_ZIP_STAGE}/glimrax.exe
          ${GLIMRAX_ZIP_STAGE}/README.txt ${GLIMRAX_ZIP_STAGE}/LICENSE.txt
          ${GLIMRAX_ZIP_STAGE}/glimrax.html
  DEPENDS glimrax ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_SOURCE_DIR}/man/glimrax.1
  COMMENT "Packing ${GLIMRAX_ZIP_NAME}.zip")
add_custom_target(windows_zip ALL DEPENDS ${GLIMRAX_ZIP_FILE})
