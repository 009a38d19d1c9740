// The files of a dry run: a layer over the real files that keeps the run's
// writes, cuts and created files in memory, so that the run sees its own
// changes (the second failure's log line goes after the first) while no file
// of the data folder is changed, cut or created. The real files are opened,
// read, sized, locked (shared) and closed as in a real run, so that a failure that a
// real run would meet there is met too; a create is only checked
// (MayCreate) and then kept in memory. Writes always succeed: what a full
// disk would refuse cannot be known without writing, and so do syncs. A real
// file that another program cuts short while the run is on is short for the
// run too.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "system/file_system_wrapper.h"

namespace glimrax {

class DryRunFileSystem final : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;

  FolderResult OpenFolder(const std::string& path) override;
  FolderResult OpenFolderStepByStep(const std::string& path, const PathStepRule& allowed) override;
  OpenResult OpenExisting(FolderHandle folder, const std::string& name) override;
  IdentityResult FileAt(FolderHandle folder, const std::string& name) override;
  OpenResult CreateNew(FolderHandle folder, const std::string& name,
                       FilePermissions permissions) override;
  // A name that the run has created is taken, as on disk.
  SystemError MayCreate(FolderHandle folder, const std::string& name) override;
  TransferResult ReadAt(FileHandle handle, std::uint64_t offset,
                        std::span<std::uint8_t> buffer) override;
  TransferResult WriteAt(FileHandle handle, std::uint64_t offset,
                         std::span<const std::uint8_t> bytes) override;
  SizeResult Size(FileHandle handle) override;
  SystemError Truncate(FileHandle handle, std::uint64_t size) override;
  // Nothing of the run is on the disk, so nothing is made durable: no sync
  // reaches the real files.
  SystemError Sync(FileHandle handle) override;
  SystemError SyncFolder(FolderHandle /*folder*/) override { return {}; }
  SystemError Close(FileHandle handle) override;
  // Takes the real lock shared, whatever kind is asked for: the run writes
  // nothing, so other dry runs go on beside it, while a real run waits.
  SystemError TryLock(FileHandle handle, LockKind kind) override;

 private:
  // A file as the run sees it: the real bytes below `real_limit` (the
  // lowest size a cut left), the run's written extents over them, zeros
  // elsewhere below `size`.
  struct Overlay {
    // What opens of a created file tell; a real file's opens tell its own.
    FilePermissions permissions{};
    FileIdentity identity{};
    std::uint64_t size = 0;
    std::uint64_t real_limit = 0;
    std::map<std::uint64_t, std::vector<std::uint8_t>> extents;  // by offset, disjoint
  };
  struct OpenFile {
    FileIdentity identity;
    std::optional<FileHandle> real;  // none for a file the run created
  };

  // A real file found shorter than its real bytes were was cut by another
  // program (the host game): on disk that cut would have taken the run's
  // own bytes past it too.
  static void FollowCutOfTheRealFile(Overlay& overlay, std::uint64_t real_size);
  OpenResult Open(const OpenResult& real);
  OpenResult OpenCreated(const FileIdentity& identity);
  OpenFile* Find(FileHandle handle);
  FolderResult Opened(const FolderResult& folder, const std::string& path);
  Overlay& OverlayOf(const OpenFile& file) { return overlays_.at(file.identity); }

  // Kept after a close: the log is opened anew for every line. By the file,
  // not by its name: two names that are links to one file show each other's
  // changes, as on disk.
  std::map<FileIdentity, Overlay> overlays_;
  // The path that each open folder was opened by.
  std::map<FolderHandle, std::string> folder_paths_;
  // The files the run created, by their folder's path and their name, so
  // that every open of the folder finds them; no real file stands behind
  // them.
  std::map<std::string, FileIdentity> created_;
  std::string CreatedKey(FolderHandle folder, const std::string& name) const;
  std::map<FileHandle, OpenFile> open_;
  FileHandle next_handle_ = 3;
  std::uint64_t created_files_ = 0;
};

}  // namespace glimrax
