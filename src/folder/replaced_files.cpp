#include "folder/replaced_files.h"

#include <string>
#include <utility>

namespace glimrax {
namespace {

// Opens the entry of `open` anew and keeps whichever open reaches the file
// that the entry names now; `replaced` tells whether that is a new one.
IoStatus FollowName(RecordFile& open, const DataFolderNames& names, bool& replaced) {
  replaced = false;
  // The file's name is the data path and its entry in the folder.
  const std::string entry = open.name.substr(names.data_path().size());
  RecordFile now;
  const IoStatus opened =
      OpenRecordFile(*open.files, open.which, names.folder(), entry, open.name, now);
  if (!opened.ok()) return opened;
  if (now.identity == open.identity) return CloseRecordFile(now);
  const IoStatus closed = CloseRecordFile(open);
  open = std::move(now);
  replaced = true;
  return closed;
}

}  // namespace

FolderLock LockFilesTheNamesName(HostRecordFiles& files, const DataFolderNames& names,
                                 RunEnvironment& environment) {
  FolderLock lock = LockDataFolder(files[FolderLockFile()], environment);
  while (lock.outcome == FolderLock::Outcome::kHeld && lock.waited) {
    bool lock_file_replaced = false;
    for (const HostFile file : InCheckOrder()) {
      if (!IsRecordFile(FactsOf(file))) continue;
      bool replaced = false;
      const IoStatus followed = FollowName(files[file], names, replaced);
      if (!followed.ok()) return FolderLock{FolderLock::Outcome::kFailed, followed.failure()};
      lock_file_replaced = lock_file_replaced || (replaced && file == FolderLockFile());
    }
    if (!lock_file_replaced) break;
    lock = LockDataFolder(files[FolderLockFile()], environment);
  }
  return lock;
}

}  // namespace glimrax
