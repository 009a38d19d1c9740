# The Windows download, glimrax-<version>-windows-<machine>.zip, x86_64 for
# 64-bit Windows and x86 for 32-bit Windows: the stamped program, the README
# for Windows (docs/windows.txt) and the licence as text files in CR LF, and
# the manual's Windows page as a web page, all at the top of the archive, so
# that unpacking gives a folder that runs as it is.
find_program(GLIMRAX_MANDOC mandoc REQUIRED)
find_program(GLIMRAX_ZIP zip REQUIRED)
set(GLIMRAX_WINDOWS_DOCUMENTS ${CMAKE_CURRENT_LIST_DIR}/WindowsDocuments.cmake)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(GLIMRAX_WINDOWS_MACHINE x86)
else()
  set(GLIMRAX_WINDOWS_MACHINE x86_64)
endif()
set(GLIMRAX_ZIP_NAME glimrax-${PROJECT_VERSION}-windows-${GLIMRAX_WINDOWS_MACHINE})
set(GLIMRAX_ZIP_STAGE ${PROJECT_BINARY_DIR}/${GLIMRAX_ZIP_NAME})
set(GLIMRAX_ZIP_FILE ${PROJECT_BINARY_DIR}/${GLIMRAX_ZIP_NAME}.zip)
add_custom_command(OUTPUT ${GLIMRAX_ZIP_FILE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${GLIMRAX_ZIP_STAGE} ${GLIMRAX_ZIP_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GLIMRAX_ZIP_STAGE}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:glimrax> ${GLIMRAX_ZIP_STAGE}/glimrax.exe
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/docs/windows.txt
          -DOUTPUT=${GLIMRAX_ZIP_STAGE}/README.txt -DFORM=text -P ${GLIMRAX_WINDOWS_DOCUMENTS}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/LICENSE
          -DOUTPUT=${GLIMRAX_ZIP_STAGE}/LICENSE.txt -DFORM=text -P ${GLIMRAX_WINDOWS_DOCUMENTS}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/man/glimrax.1
          -DOUTPUT=${GLIMRAX_ZIP_STAGE}/glimrax.1 -DFORM=manual -P ${GLIMRAX_WINDOWS_DOCUMENTS}
  COMMAND ${GLIMRAX_MANDOC} -Thtml ${GLIMRAX_ZIP_STAGE}/glimrax.1 > ${GLIMRAX_ZIP_STAGE}/glimrax.html
  # -X leaves out the Unix owners and times of day beyond the zip's own, -D
  # the folder entries: the archive holds four files.
  COMMAND ${GLIMRAX_ZIP} -q -X -D -j ${GLIMRAX_ZIP_FILE} ${GLIMRAX_ZIP_STAGE}/glimrax.exe
          ${GLIMRAX_ZIP_STAGE}/README.txt ${GLIMRAX_ZIP_STAGE}/LICENSE.txt
          ${GLIMRAX_ZIP_STAGE}/glimrax.html
  DEPENDS glimrax ${PROJECT_SOURCE_DIR}/docs/windows.txt ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_SOURCE_DIR}/man/glimrax.1 ${GLIMRAX_WINDOWS_DOCUMENTS}
  COMMENT "Packing ${GLIMRAX_ZIP_NAME}.zip")
add_custom_target(windows_zip ALL DEPENDS ${GLIMRAX_ZIP_FILE})
