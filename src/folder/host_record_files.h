// The record files of a run: opened together by start-up and kept open, owned
// by the run driver, until the pass closes them at its end.
#pragma once

#include <array>

#include "folder/data_file_names.h"
#include "gamefiles/host_files.h"
#include "gamefiles/io_failure.h"
#include "gamefiles/record_file.h"
#include "system/file_system.h"

namespace glimrax {

class HostRecordFiles {
 public:
  // REQUIRES: `file` is a record file, opened by OpenAll.
  RecordFile& operator[](HostFile file) { return files_[IndexOf(file)]; }

  // Opens every record file of `folder`, under `names`, in the order of their numbers, which is not
  // the order in which they were checked. Files opened before a failure stay open until the process
  // ends.
  IoStatus OpenAll(FileSystem& files, const DataFolderNames& folder, const HostFileNames& names);

  // Closes them in the order in which they were checked; stops at the first
  // close that fails.
  IoStatus CloseAll();

 private:
  std::array<RecordFile, kHostFileCount> files_{};
};

}  // namespace glimrax
