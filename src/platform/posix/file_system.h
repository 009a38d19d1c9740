// The FileSystem of a real run, on the POSIX calls. A folder is an open
// descriptor of the directory (O_PATH: opening it asks no more than a look
// at it would), and every name is resolved relative to it (openat and the
// other *at calls).
#pragma once

#include "system/file_system.h"

namespace glimrax {

class PosixFileSystem final : public FileSystem {
 public:
  PosixFileSystem();

  // The runner of an owner is the user the program was started as: the run
  // asks about owners before it changes its identity.
  FolderResult OpenFolder(const std::string& path) override;
  // With O_PATH and O_NOFOLLOW on each name, each link read by readlinkat
  // and each entry looked at (fstat) on the descriptor so opened, so that
  // the owner judged is always that of the entry the next name is taken in.
  FolderResult OpenFolderStepByStep(const std::string& path, const PathStepRule& allowed) override;
  IdentityResult FolderAt(const std::string& path) override;
  SystemError CloseFolder(FolderHandle folder) override;
  void FollowNoLinks() override { follow_links_ = false; }
  ListResult ListDirectory(FolderHandle folder,
                           const std::function<bool(std::string_view)>& wanted) override;
  OpenResult OpenExisting(FolderHandle folder, const std::string& name) override;
  IdentityResult FileAt(FolderHandle folder, const std::string& name) override;
  OpenResult CreateNew(FolderHandle folder, const std::string& name,
                       FilePermissions permissions) override;
  SystemError MayCreate(FolderHandle folder, const std::string& name) override;
  TransferResult ReadAt(FileHandle handle, std::uint64_t offset,
                        std::span<std::uint8_t> buffer) override;
  TransferResult WriteAt(FileHandle handle, std::uint64_t offset,
                         std::span<const std::uint8_t> bytes) override;
  SizeResult Size(FileHandle handle) override;
  SystemError Truncate(FileHandle handle, std::uint64_t size) override;
  // fdatasync(2): the data and the size, without times that nobody reads.
  SystemError Sync(FileHandle handle) override;
  // fsync(2) of the directory, through an open of its own for reading: the
  // folder's descriptor (O_PATH) cannot be synced.
  SystemError SyncFolder(FolderHandle folder) override;
  SystemError Close(FileHandle handle) override;
  SystemError TryLock(FileHandle handle, LockKind kind) override;

 private:
  std::uint32_t runner_;
  bool follow_links_ = true;
};

}  // namespace glimrax
