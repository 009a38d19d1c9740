/*
 * Opens a folder by its path, recording a nonfatal failure and still returning the handle.
 */
#include "opened_folder.h"

#include <gtest/gtest.h>

namespace glimrax::testing {

FolderHandle FolderOf(FileSystem& files, const std::string& path) {
  const FolderResult opened = files.OpenFolder(path);
  EXPECT_TRUE(opened.error.ok()) << path;
  return opened.folder;
}

}  // namespace glimrax::testing
