// Whether a host file is there for the program: it must open for reading and
// writing, so a read-only file counts as missing.
#pragma once

#include <string>

#include "system/file_system.h"

namespace glimrax {

// True when `name` is not empty and the file of that name in `folder` opens
// for reading and writing and closes again. Leaves no file open and reports
// nothing.
bool FileExists(FileSystem& files, FolderHandle folder, const std::string& name);

// Why FileExists said no to `name`, for the operator: the system's error of
// a fresh open, or of the close after it; none when both succeed now.
// Leaves no file open.
SystemError OpenRefusal(FileSystem& files, FolderHandle folder, const std::string& name);

}  // namespace glimrax
