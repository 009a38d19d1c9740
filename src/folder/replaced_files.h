// The files a run works on are the ones their names name once it holds the
// folder's lock. A run opens its record files and then takes the lock; where
// it had to wait, the one holding the lock (a script under flock(1) that
// restores a backup, or purges read messages) may have put fresh files in
// their places by rename, and the run would otherwise write into the old
// ones, which no name reaches any more.
#pragma once

#include "folder/data_file_names.h"
#include "folder/folder_lock.h"
#include "folder/host_record_files.h"
#include "run/run_environment.h"

namespace glimrax {

// Takes the folder's lock of `files`, waiting for it up to the limit. After a
// wait, each record file's entry in the folder of `names` is opened anew: where it reaches another
// file (device and inode) than the one open, that file takes the old one's
// place, and where that was the lock's file, the lock is taken anew on it
// (and, after another wait, the names are followed again). A name that no
// longer opens stops the run at that open, nothing changed.
FolderLock LockFilesTheNamesName(HostRecordFiles& files, const DataFolderNames& names,
                                 RunEnvironment& environment);

}  // namespace glimrax
