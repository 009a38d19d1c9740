// Host files in memory, for running the program's parts and whole passes
// without a disk, with a log of every call and a way to make any single call
// fail (a countdown or a rule), as a disk or the system would.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/file_system.h"
#include "system_errors.h"

namespace glimrax::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline bool StartsWith(const Bytes& bytes, const Bytes& prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

enum class CallKind {
  kOpenFolder,
  kCloseFolder,
  kOpen,
  kCreate,
  kRead,
  kWrite,
  kSize,
  kTruncate,
  kSync,
  kSyncFolder,
  kClose,
  kList,
  kLock,
  kLook,        // which file a name in a folder reaches
  kLookFolder,  // which folder a path names
};

struct FileCall {
  int index = 0;  // 1 for the first call made
  CallKind kind = CallKind::kOpen;
  // Of the file, in full (the folder's path and the name in it), or of the
  // folder opened, closed or listed.
  std::string name;
};

// How a call fails: with a system error, or (a read or a write) by moving
// only half of its bytes, with no error or, as a disk that fills up in the
// middle of a write does, with the error after them.
struct Fault {
  SystemError error;
  bool short_transfer = false;
};

// A fault of the system's own error for `kind` (SystemErrorOf).
inline Fault FailWith(ErrorKind kind, bool short_transfer = false) {
  return Fault{SystemErrorOf(kind), short_transfer};
}

// A read or write that moves half of its bytes and reports no error.
inline Fault HalfWayWithoutError() { return Fault{{}, true}; }

class MemoryFileSystem final : public FileSystem {
 public:
  // A file: the one that a name reaches, and that every open of it keeps,
  // whatever is later put in its name's place.
  struct Entry {
    Bytes bytes;
    bool writable = true;
    bool is_directory = false;
    FilePermissions permissions = kPutPermissions;
    std::uint64_t number = 0;  // its identity's inode
  };
  static constexpr FilePermissions kPutPermissions{0644};

  // Puts `bytes` into the file of that name, as a write in place: opens of
  // it see them. A name not yet there gets a file of its own.
  void Put(const std::string& name, Bytes bytes) { Place(name, Entry{std::move(bytes)}); }
  void PutReadOnly(const std::string& name, Bytes bytes);
  // An entry that a listing shows but that no open accepts.
  void PutDirectory(const std::string& name);
  // Puts a new file with `bytes` in the name's place, as a rename of a fresh
  // copy over it does: opens made before keep the file they had, which no
  // name reaches any more.
  void ReplaceByRename(const std::string& name, Bytes bytes);
  // Takes the name away; opens of the file keep it.
  void Remove(const std::string& name) { entries_.erase(name); }
  bool Has(const std::string& name) const { return entries_.count(name) != 0; }
  // REQUIRES: Has(name)
  const Bytes& Contents(const std::string& name) const { return entries_.at(name)->bytes; }
  // REQUIRES: Has(name)
  FilePermissions Permissions(const std::string& name) const {
    return entries_.at(name)->permissions;
  }
  void SetPermissions(const std::string& name, FilePermissions permissions) {
    entries_.at(name)->permissions = permissions;
  }
  // Whether an open of the file that `name` reaches holds a lock taken by
  // the program.
  bool HoldsLock(const std::string& name) const;
  // Puts another folder in the place of the folder `path`, as a restore
  // that renames the old one away does; the entries in it are the same
  // ones, so that only a run that looks at which folder its path names can
  // tell.
  void ReplaceFolder(const std::string& path);

  // What OpenFolder tells of any folder: by default a folder of the
  // runner's, user 1000, that only that user may write. With an error, no
  // folder opens.
  void SetFolder(const FolderResult& folder) { folder_ = folder; }
  static FolderResult RunnersFolder() {
    FolderResult folder;
    folder.owner = Owner{false, true, UserAccount{1000, 1000}};
    return folder;
  }
  // The steps that a path taken one name at a time offers to the rule, in
  // their order, whatever the path; none by default.
  void SetPathSteps(std::vector<PathStep> steps) { path_steps_ = std::move(steps); }
  bool opened_step_by_step() const { return opened_step_by_step_; }
  int open_folders() const { return static_cast<int>(folders_.size()); }
  // Whether FollowNoLinks was called. No entry here is a link.
  bool follows_links() const { return follows_links_; }

  // Each call is offered to the rule before it runs; a fault it gives makes
  // the call fail instead. A failed close still releases the handle.
  void SetFaultRule(std::function<std::optional<Fault>(const FileCall&)> rule) {
    rule_ = std::move(rule);
  }
  // Makes call number `index` (from 1) fail with `fault`.
  void FailCall(int index, Fault fault);

  const std::vector<FileCall>& calls() const { return calls_; }
  int open_handles() const { return static_cast<int>(handles_.size()); }
  // What the end of a process does to its opens: every file and folder that
  // it left open is let go, and so is every lock they held.
  void EndProcess() {
    handles_.clear();
    folders_.clear();
  }

  // Any path opens as a folder but one that names a file, which is no
  // folder; the entries in it are those whose names begin with the path and
  // "/" and have no other "/" after it. A name in
  // an open folder stands for the folder's path, "/" and the name.
  FolderResult OpenFolder(const std::string& path) override;
  FolderResult OpenFolderStepByStep(const std::string& path, const PathStepRule& allowed) override;
  IdentityResult FolderAt(const std::string& path) override;
  SystemError CloseFolder(FolderHandle folder) override;
  void FollowNoLinks() override { follows_links_ = false; }
  ListResult ListDirectory(FolderHandle folder,
                           const std::function<bool(std::string_view)>& wanted) override;
  OpenResult OpenExisting(FolderHandle folder, const std::string& name) override;
  IdentityResult FileAt(FolderHandle folder, const std::string& name) override;
  OpenResult CreateNew(FolderHandle folder, const std::string& name,
                       FilePermissions permissions) override;
  // Logged as a create, so that a fault given to a create fails its check
  // in a dry run as it fails the create in a real one. kExists for a name
  // that is there.
  SystemError MayCreate(FolderHandle folder, const std::string& name) override;
  TransferResult ReadAt(FileHandle handle, std::uint64_t offset,
                        std::span<std::uint8_t> buffer) override;
  TransferResult WriteAt(FileHandle handle, std::uint64_t offset,
                         std::span<const std::uint8_t> bytes) override;
  SizeResult Size(FileHandle handle) override;
  SystemError Truncate(FileHandle handle, std::uint64_t size) override;
  // Nothing here is lost, so a sync changes nothing; it is logged, and may
  // be made to fail.
  SystemError Sync(FileHandle handle) override;
  SystemError SyncFolder(FolderHandle folder) override;
  SystemError Close(FileHandle handle) override;
  // Fails with kWouldBlock while another open of the file, or another
  // holder (HoldLockElsewhere), keeps it locked in a
  // way that excludes `kind`.
  SystemError TryLock(FileHandle handle, LockKind kind) override;

  // Another program holds the lock of `name`, as `held`, for the next `tries`
  // tries that it excludes, then lets go.
  void HoldLockElsewhere(const std::string& name, int tries, LockKind held = LockKind::kExclusive) {
    held_elsewhere_[name] = HeldLock{tries, held};
  }
  // The kind of the last lock taken, of any file.
  std::optional<LockKind> last_lock_taken() const { return last_lock_taken_; }

 private:
  std::optional<Fault> Record(CallKind kind, const std::string& name);
  const std::string& NameOf(FileHandle handle) const;
  // The full name of the entry `name` of `folder`.
  std::string PathIn(FolderHandle folder, const std::string& name) const;
  // Each entry is a file of its own: no two names are links to one file.
  static FileIdentity IdentityOf(const Entry& entry) { return FileIdentity{1, entry.number}; }
  void Place(const std::string& name, Entry entry);
  // The file that `handle` has open, or none.
  Entry* FileOf(FileHandle handle);

  struct OpenFile {
    std::string name;  // the name it was opened by
    std::shared_ptr<Entry> entry;
    // The lock this open holds of its file, if it holds one.
    std::optional<LockKind> lock;
  };

  std::map<std::string, std::shared_ptr<Entry>> entries_;
  std::map<FileHandle, OpenFile> handles_;
  std::uint64_t files_made_ = 0;
  // Which folder each folder's path (ending in "/") names now.
  std::map<std::string, FileIdentity> folder_identities_;
  FileIdentity FolderIdentityOf(const std::string& path);
  std::vector<PathStep> path_steps_;
  bool opened_step_by_step_ = false;
  std::map<int, std::string> folders_;  // each folder's path, ending in "/"
  int next_folder_ = 100;
  struct HeldLock {
    int tries = 0;
    LockKind kind = LockKind::kExclusive;
  };
  std::map<std::string, HeldLock> held_elsewhere_;
  std::optional<LockKind> last_lock_taken_;
  FileHandle next_handle_ = 3;
  std::vector<FileCall> calls_;
  std::function<std::optional<Fault>(const FileCall&)> rule_;
  FolderResult folder_ = RunnersFolder();
  bool follows_links_ = true;
};

}  // namespace glimrax::testing
