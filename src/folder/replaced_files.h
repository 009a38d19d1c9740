// The files a run works on are the ones their names name once it holds the
// folder's lock. A run opens its record files and then takes the lock; in
// between, or while it waits for the lock, the one holding the lock (a
// script under flock(1) that restores a backup, or purges read messages) may
// have put fresh files in their places by rename, or a fresh folder in the
// data folder's place, and the run would otherwise write into the old ones,
// which no name reaches any more.
#pragma once

#include "folder/data_file_names.h"
#include "folder/folder_lock.h"
#include "folder/host_record_files.h"
#include "system/clock.h"
#include "system/file_system.h"

namespace glimrax {

// Takes the folder's lock of `files`, waiting for it up to the limit. Once
// the lock is held, at the first try or after a wait, the data path must
// still name the folder of `names`: where it names another (or none), the
// run ends with kFolderReplaced, nothing changed. Then each record file's
// entry in that folder is looked at: where it reaches another file (device
// and inode) than the one open, or cannot be looked at, it is opened anew,
// the file it reaches takes the old one's place, and where that was the
// lock's file, the lock is taken anew on it and everything is looked at
// again. A name that no longer opens stops the run at that open, nothing
// changed.
// The wait's time comes from `clock`, its words go to `console`.
FolderLock LockFilesTheNamesName(HostRecordFiles& files, const DataFolderNames& names,
                                 FileSystem& file_system, Clock& clock, Console& console);

}  // namespace glimrax
