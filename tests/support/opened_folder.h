// For tests that call a file system directly: a folder opened by its path.
#pragma once

#include <string>

#include "system/file_system.h"

namespace glimrax::testing {

// The folder `path` opened in `files`; it stays open to the test's end. A
// folder that does not open fails the test.
FolderHandle FolderOf(FileSystem& files, const std::string& path);

}  // namespace glimrax::testing
