// Whether a host file is there for the program: it must open for reading and
// writing, so a read-only file counts as missing.
#pragma once

#include <string>

#include "gamefiles/file_system.h"

namespace glimrax {

// True when `name` is not empty and the file opens for reading and writing
// and closes again. Leaves no file open and reports nothing.
bool FileExists(FileSystem& files, const std::string& name);

}  // namespace glimrax
