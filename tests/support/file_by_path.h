// For tests that call the file layers directly on a file named by its whole
// path ("data/twsmf.dat"): the folder part opened, and the name in it, as
// the layers take them.
#pragma once

#include <string>

#include "gamefiles/io_failure.h"
#include "gamefiles/record_file.h"
#include "system/file_system.h"

namespace glimrax::testing {

struct FileInFolder {
  FolderHandle folder;
  std::string name;
};

// Opens the folder of `path` (all before its last "/") in `files`, an open
// that stays to the test's end.
FileInFolder OpenFolderOf(FileSystem& files, const std::string& path);

// OpenRecordFile on the file `path`, which is also the name it is known by.
IoStatus OpenRecordFileAt(FileSystem& files, HostFile which, const std::string& path,
                          RecordFile& file);

}  // namespace glimrax::testing
