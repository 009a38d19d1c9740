// A FileSystem that passes every call on to another one, so that a layer over
// the real files (a test's spy or fault, a run that must not change anything)
// overrides only the calls it changes.
#pragma once

#include "system/file_system.h"

namespace glimrax {

class FileSystemWrapper : public FileSystem {
 public:
  // `target` must outlive the wrapper.
  explicit FileSystemWrapper(FileSystem& target) : target_(target) {}

  FileSystem& target() const { return target_; }

  FolderResult OpenFolder(const std::string& path) override { return target_.OpenFolder(path); }
  FolderResult OpenFolderStepByStep(const std::string& path, const PathStepRule& allowed) override {
    return target_.OpenFolderStepByStep(path, allowed);
  }
  IdentityResult FolderAt(const std::string& path) override { return target_.FolderAt(path); }
  SystemError CloseFolder(FolderHandle folder) override { return target_.CloseFolder(folder); }
  void FollowNoLinks() override { target_.FollowNoLinks(); }
  ListResult ListDirectory(FolderHandle folder,
                           const std::function<bool(std::string_view)>& wanted) override {
    return target_.ListDirectory(folder, wanted);
  }
  OpenResult OpenExisting(FolderHandle folder, const std::string& name) override {
    return target_.OpenExisting(folder, name);
  }
  IdentityResult FileAt(FolderHandle folder, const std::string& name) override {
    return target_.FileAt(folder, name);
  }
  OpenResult CreateNew(FolderHandle folder, const std::string& name,
                       FilePermissions permissions) override {
    return target_.CreateNew(folder, name, permissions);
  }
  SystemError MayCreate(FolderHandle folder, const std::string& name) override {
    return target_.MayCreate(folder, name);
  }
  TransferResult ReadAt(FileHandle handle, std::uint64_t offset,
                        std::span<std::uint8_t> buffer) override {
    return target_.ReadAt(handle, offset, buffer);
  }
  TransferResult WriteAt(FileHandle handle, std::uint64_t offset,
                         std::span<const std::uint8_t> bytes) override {
    return target_.WriteAt(handle, offset, bytes);
  }
  SizeResult Size(FileHandle handle) override { return target_.Size(handle); }
  SystemError Truncate(FileHandle handle, std::uint64_t size) override {
    return target_.Truncate(handle, size);
  }
  SystemError Sync(FileHandle handle) override { return target_.Sync(handle); }
  SystemError SyncFolder(FolderHandle folder) override { return target_.SyncFolder(folder); }
  SystemError Close(FileHandle handle) override { return target_.Close(handle); }
  SystemError TryLock(FileHandle handle, LockKind kind) override {
    return target_.TryLock(handle, kind);
  }

 private:
  FileSystem& target_;
};

}  // namespace glimrax
