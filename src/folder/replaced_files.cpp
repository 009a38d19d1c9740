#include "folder/replaced_files.h"

#include <string>
#include <utility>

namespace glimrax {
namespace {

// Whether the data path still leads to the folder that the run opened. A
// path that the run's user may not look along (root's run, acting as the
// folder's owner, on a path through folders of root's alone) cannot be
// checked; the run then keeps to the folder it opened, as it always does.
bool PathStillNamesTheFolder(FileSystem& files, const DataFolderNames& names) {
  const IdentityResult now = files.FolderAt(names.data_path());
  if (now.error.ok()) return now.identity == names.folder_identity();
  return !LeadsNowhere(now.error);
}

// Keeps whichever open reaches the file that the entry of `open` names now;
// `replaced` tells whether that is a new one. A look at the entry costs no
// open; only an entry that reaches another file, or cannot be looked at, is
// opened, and the open tells what is wrong with it.
IoStatus FollowName(RecordFile& open, const DataFolderNames& names, bool& replaced) {
  replaced = false;
  // The file's name is the data path and its entry in the folder.
  const std::string entry = open.name.substr(names.data_path().size());
  const IdentityResult looked = open.files->FileAt(names.folder(), entry);
  if (looked.error.ok() && looked.identity == open.identity) return {};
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
                                 FileSystem& file_system, Clock& clock, Console& console) {
  BoundedWait wait(clock, console);
  FolderLock lock = LockDataFolder(files[FolderLockFile()], console, wait);
  while (lock.outcome == FolderLock::Outcome::kHeld) {
    if (!PathStillNamesTheFolder(file_system, names)) {
      return FolderLock{FolderLock::Outcome::kFolderReplaced, {}};
    }
    bool lock_file_replaced = false;
    for (const HostFile file : InCheckOrder()) {
      if (!IsRecordFile(FactsOf(file))) continue;
      bool replaced = false;
      const IoStatus followed = FollowName(files[file], names, replaced);
      if (!followed.ok()) return FolderLock{FolderLock::Outcome::kFailed, followed.failure()};
      lock_file_replaced = lock_file_replaced || (replaced && file == FolderLockFile());
    }
    if (!lock_file_replaced) break;
    lock = LockDataFolder(files[FolderLockFile()], console, wait);
  }
  return lock;
}

}  // namespace glimrax
