// The files that a kill, a power loss or a kernel crash could leave at any
// moment of a run. A layer over the file system records what the run changed
// (creates, writes, cuts) and what it made durable (syncs), call by call; the
// states are built from that record under a model of what the system keeps of
// the changes that were not yet durable when it stopped.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "in_process_run.h"
#include "memory_file_system.h"
#include "system/file_system_wrapper.h"

namespace glimrax::testing {

enum class ChangeKind { kCreate, kWrite, kCut, kSync, kSyncFolder };

struct FileChange {
  ChangeKind kind = ChangeKind::kWrite;
  // In full (the folder's path and the name in it); the folder's own path
  // for a sync of the folder.
  std::string file;
  // Where a write starts; the size that a cut leaves.
  std::uint64_t offset = 0;
  Bytes bytes;  // what a write put there
};

// Passes every call on, and records each change that succeeded.
class ChangeRecordingFileSystem final : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;

  const std::vector<FileChange>& changes() const { return changes_; }

  FolderResult OpenFolder(const std::string& path) override;
  OpenResult OpenExisting(FolderHandle folder, const std::string& name) override;
  OpenResult CreateNew(FolderHandle folder, const std::string& name,
                       FilePermissions permissions) override;
  TransferResult WriteAt(FileHandle handle, std::uint64_t offset,
                         std::span<const std::uint8_t> bytes) override;
  SystemError Truncate(FileHandle handle, std::uint64_t size) override;
  SystemError Sync(FileHandle handle) override;
  SystemError SyncFolder(FolderHandle folder) override;
  SystemError Close(FileHandle handle) override;

 private:
  std::string PathIn(FolderHandle folder, const std::string& name) const;

  std::map<int, std::string> folders_;  // each one's path, ending in "/"
  std::map<FileHandle, std::string> open_;
  std::vector<FileChange> changes_;
};

// What the system keeps of the changes that were not yet durable.
enum class CrashModel {
  // A kill: every change made, but the last write may be cut at a 4 KiB
  // boundary of its file, its first part kept.
  kKill,
  // ext4 with data=ordered: a file's appends, cuts and its create persist
  // in their order, each 4 KiB block of an overwrite on its own, and files
  // independently of each other.
  kOrderedJournal,
  // The weakest a POSIX file system may be: any of a file's changes since
  // its last sync, each 4 KiB block of a write on its own, with the file's
  // size as any of those changes left it, with or without their data.
  kWeakest,
};

const char* ModelName(CrashModel model);

struct CrashStateChoice {
  // A change left out is followed by up to this many calls before the crash.
  int later_calls = 8;
  // States made of random subsets of the changes that were not durable.
  int random_states = 1000;
  std::uint32_t seed = 1;
};

// How a state was made.
enum class CrashFamily {
  kPrefix,    // every change of the first calls
  kCutWrite,  // the same, and the first part of the next write (a kill)
  kLeftOut,   // one change left out
  kOldSize,   // a file's size as it was before one change
  kRandom,    // a random subset
};

struct CrashState {
  CrashFamily family = CrashFamily::kPrefix;
  std::string how;  // where the crash came, and what was left out
  FileSet files;
};

// Calls `visit` once for each distinct state that `model` allows after the
// run that made `changes` to the files `before`: every prefix of the
// changes; every one that leaves out one change that was not yet durable
// (and, in the ordered model, the changes of that file that it comes before)
// with up to choice.later_calls calls after it; and random subsets. The
// weakest model adds every size that a change left without the changes
// after it.
void ForEachCrashState(const FileSet& before, const std::vector<FileChange>& changes,
                       CrashModel model, const CrashStateChoice& choice,
                       const std::function<void(const CrashState&)>& visit);

}  // namespace glimrax::testing
