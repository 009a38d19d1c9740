# GoogleTest for a cross build, built from Debian's source of it (package
# googletest): Debian has no build of it for another machine, nor any for
# mingw. Where the source is there it gives the targets gtest and
# gtest_main, also as GTest::gtest and GTest::gtest_main, the names that
# find_package(GTest) gives, and sets GTest_FOUND as that does.
set(GLIMRAX_GTEST_SOURCE /usr/src/googletest CACHE PATH "The source of GoogleTest")
set(GTest_FOUND FALSE)
if(EXISTS ${GLIMRAX_GTEST_SOURCE}/CMakeLists.txt)
  set(GTest_FOUND TRUE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${GLIMRAX_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own code is not held to the project's warnings, and is
  # optimised only a little: its one large file is the longest step of the
  # build, and longer still under a cross compiler.
  set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS "-g0;-O1")
endif()
