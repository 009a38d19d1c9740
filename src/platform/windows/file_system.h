// The FileSystem of a real run on Windows, on the Win32 calls. Every file is
// opened with all sharing allowed, so that the host game keeps reading and
// writing while a run is on, and is read and written at offsets, in binary:
// no C runtime stands between the program and its files. Every error comes
// from its Win32 code through WindowsError, but for the two that only their
// call knows: another holder of the lock (kWouldBlock) and a link where the
// run follows none (kLoop).
#pragma once

#include <string>
#include <vector>

#include "system/file_system.h"

namespace glimrax {

// The byte that the run's lock takes: the last below 2^63, far past the end
// of any file. Windows locks are mandatory, so a lock on a record would
// refuse the host game's own reads and writes of it; a lock out there only
// refuses the lock of another run.
inline constexpr std::uint64_t kLockedByte = (std::uint64_t{1} << 63) - 1;

class WindowsFileSystem final : public FileSystem {
 public:
  WindowsFileSystem() = default;
  ~WindowsFileSystem() override;
  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;

  FolderResult OpenFolder(const std::string& path) override;
  // Only the superuser's run takes a path one name at a time, and no Windows
  // run has that power: the path is opened at once.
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
  // FlushFileBuffers: the file's data and its size, from the system's cache
  // to the disk.
  SystemError Sync(FileHandle handle) override;
  // Windows has no call that makes a folder's entries durable on their own;
  // a new file's entry is the file system's own metadata, which NTFS keeps
  // in its journal and writes out with a flush of the file.
  SystemError SyncFolder(FolderHandle /*folder*/) override { return {}; }
  SystemError Close(FileHandle handle) override;
  SystemError TryLock(FileHandle handle, LockKind kind) override;

 private:
  // An open folder: its handle, held without FILE_SHARE_DELETE so that the
  // folder cannot be renamed or removed while it is held (nor, on Windows,
  // any folder above it), and its path, ended by a separator, which the
  // names of its entries are joined to.
  struct Folder {
    void* handle = nullptr;
    std::wstring path;
  };

  const Folder* Find(FolderHandle folder) const;

  bool follow_links_ = true;
  std::vector<Folder> folders_;
};

}  // namespace glimrax
