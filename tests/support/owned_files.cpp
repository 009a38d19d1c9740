/*
 * Gives away the path itself, then each entry below it, stopping the test function at the first
 * failed lchown.
 */
#include "owned_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace glimrax::testing {

void GiveTo(const std::string& path, uid_t owner) {
  ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
  // symlink_status does not follow links, so a link to a folder changes owner but its target is
  // not walked.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(path))) return;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
    ASSERT_EQ(::lchown(entry.path().c_str(), owner, owner), 0) << entry.path();
  }
}

}  // namespace glimrax::testing
