#include "memory_file_system.h"

#include <algorithm>
#include <cerrno>

namespace glimrax::testing {
namespace {

const std::string kUnknownHandle = "<bad handle>";
const std::string kUnknownFolder = "<bad folder>/";

}  // namespace

void MemoryFileSystem::PutReadOnly(const std::string& name, Bytes bytes) {
  entries_[name] = Entry{std::move(bytes), false, false};
}

void MemoryFileSystem::PutDirectory(const std::string& name) {
  entries_[name] = Entry{{}, false, true};
}

void MemoryFileSystem::FailCall(int index, Fault fault) {
  SetFaultRule([index, fault](const FileCall& call) -> std::optional<Fault> {
    if (call.index == index) return fault;
    return std::nullopt;
  });
}

std::optional<Fault> MemoryFileSystem::Record(CallKind kind, const std::string& name) {
  calls_.push_back(FileCall{static_cast<int>(calls_.size()) + 1, kind, name});
  if (!rule_) return std::nullopt;
  return rule_(calls_.back());
}

FileIdentity MemoryFileSystem::IdentityOf(const std::string& name) {
  const auto [known, added] = identities_.try_emplace(name, identities_.size() + 1);
  return FileIdentity{1, known->second};
}

const std::string& MemoryFileSystem::NameOf(FileHandle handle) const {
  const auto found = handles_.find(handle);
  return found == handles_.end() ? kUnknownHandle : found->second;
}

std::string MemoryFileSystem::PathIn(FolderHandle folder, const std::string& name) const {
  const auto found = folders_.find(folder.number);
  return (found == folders_.end() ? kUnknownFolder : found->second) + name;
}

FolderResult MemoryFileSystem::OpenFolder(const std::string& path) {
  if (const auto fault = Record(CallKind::kOpenFolder, path)) {
    return FolderResult{0, 0, 0, fault->error};
  }
  if (folder_.error != 0) return folder_;
  FolderResult opened = folder_;
  opened.folder = FolderHandle{next_folder_++};
  folders_[opened.folder.number] = !path.empty() && path.back() == '/' ? path : path + '/';
  return opened;
}

int MemoryFileSystem::CloseFolder(FolderHandle folder) {
  const auto fault = Record(CallKind::kCloseFolder, PathIn(folder, ""));
  if (folders_.erase(folder.number) == 0) return EBADF;
  return fault ? fault->error : 0;
}

ListResult MemoryFileSystem::ListDirectory(FolderHandle folder_handle,
                                           const std::function<bool(std::string_view)>& wanted) {
  const std::string folder = PathIn(folder_handle, "");
  if (const auto fault = Record(CallKind::kList, folder)) return ListResult{{}, fault->error};
  if (!folders_.contains(folder_handle.number)) return ListResult{{}, EBADF};
  ListResult listed;
  for (const auto& [name, entry] : entries_) {
    if (name.size() <= folder.size() || name.compare(0, folder.size(), folder) != 0) continue;
    const std::string rest = name.substr(folder.size());
    if (rest.find('/') == std::string::npos && wanted(rest)) listed.names.push_back(rest);
  }
  return listed;
}

OpenResult MemoryFileSystem::OpenExisting(FolderHandle folder, const std::string& entry) {
  const std::string name = PathIn(folder, entry);
  if (const auto fault = Record(CallKind::kOpen, name)) return OpenResult{-1, fault->error};
  if (!folders_.contains(folder.number)) return OpenResult{-1, EBADF};
  const auto found = entries_.find(name);
  if (found == entries_.end()) return OpenResult{-1, ENOENT};
  if (found->second.is_directory) return OpenResult{-1, EISDIR};
  if (!found->second.writable) return OpenResult{-1, EACCES};
  handles_[next_handle_] = name;
  return OpenResult{next_handle_++, 0, found->second.bytes.size(), found->second.permissions,
                    IdentityOf(name)};
}

OpenResult MemoryFileSystem::CreateNew(FolderHandle folder, const std::string& entry,
                                       std::uint32_t permissions) {
  const std::string name = PathIn(folder, entry);
  if (const auto fault = Record(CallKind::kCreate, name)) return OpenResult{-1, fault->error};
  if (!folders_.contains(folder.number)) return OpenResult{-1, EBADF};
  if (entries_.count(name) != 0) return OpenResult{-1, EEXIST};
  entries_[name] = Entry{{}, true, false, permissions};
  handles_[next_handle_] = name;
  return OpenResult{next_handle_++, 0, 0, permissions, IdentityOf(name)};
}

int MemoryFileSystem::MayCreate(FolderHandle folder, const std::string& entry) {
  const std::string name = PathIn(folder, entry);
  if (const auto fault = Record(CallKind::kCreate, name)) return fault->error;
  if (!folders_.contains(folder.number)) return EBADF;
  return entries_.count(name) != 0 ? EEXIST : 0;
}

TransferResult MemoryFileSystem::ReadAt(FileHandle handle, std::uint64_t offset,
                                        std::span<std::uint8_t> buffer) {
  const std::string& name = NameOf(handle);
  const auto fault = Record(CallKind::kRead, name);
  if (handles_.count(handle) == 0) return TransferResult{0, EBADF};
  if (fault && !fault->short_transfer) return TransferResult{0, fault->error};
  const Bytes& bytes = entries_.at(name).bytes;
  std::size_t count =
      offset >= bytes.size() ? 0 : std::min<std::size_t>(buffer.size(), bytes.size() - offset);
  if (fault) count /= 2;
  // Past the end there is no position to copy from: an empty file has no
  // storage at all.
  if (count > 0) std::copy_n(bytes.begin() + static_cast<long>(offset), count, buffer.begin());
  return TransferResult{count, fault ? fault->error : 0};
}

TransferResult MemoryFileSystem::WriteAt(FileHandle handle, std::uint64_t offset,
                                         std::span<const std::uint8_t> bytes) {
  const std::string& name = NameOf(handle);
  const auto fault = Record(CallKind::kWrite, name);
  if (handles_.count(handle) == 0) return TransferResult{0, EBADF};
  if (fault && !fault->short_transfer) return TransferResult{0, fault->error};
  const std::size_t count = fault ? bytes.size() / 2 : bytes.size();
  Bytes& contents = entries_.at(name).bytes;
  if (count == 0) return TransferResult{0, fault ? fault->error : 0};
  if (contents.size() < offset + count) contents.resize(offset + count);
  std::copy_n(bytes.begin(), count, contents.begin() + static_cast<long>(offset));
  return TransferResult{count, fault ? fault->error : 0};
}

SizeResult MemoryFileSystem::Size(FileHandle handle) {
  const std::string& name = NameOf(handle);
  if (const auto fault = Record(CallKind::kSize, name)) return SizeResult{0, fault->error};
  if (handles_.count(handle) == 0) return SizeResult{0, EBADF};
  return SizeResult{entries_.at(name).bytes.size(), 0};
}

int MemoryFileSystem::Truncate(FileHandle handle, std::uint64_t size) {
  const std::string& name = NameOf(handle);
  if (const auto fault = Record(CallKind::kTruncate, name)) return fault->error;
  if (handles_.count(handle) == 0) return EBADF;
  entries_.at(name).bytes.resize(size);
  return 0;
}

int MemoryFileSystem::Sync(FileHandle handle) {
  if (const auto fault = Record(CallKind::kSync, NameOf(handle))) return fault->error;
  return handles_.count(handle) == 0 ? EBADF : 0;
}

int MemoryFileSystem::SyncFolder(FolderHandle folder) {
  if (const auto fault = Record(CallKind::kSyncFolder, PathIn(folder, ""))) return fault->error;
  return folders_.contains(folder.number) ? 0 : EBADF;
}

int MemoryFileSystem::Close(FileHandle handle) {
  const auto fault = Record(CallKind::kClose, NameOf(handle));
  if (handles_.erase(handle) == 0) return EBADF;
  return fault ? fault->error : 0;
}

int MemoryFileSystem::TryLock(FileHandle handle, LockKind kind) {
  const std::string& name = NameOf(handle);
  if (const auto fault = Record(CallKind::kLock, name)) return fault->error;
  if (handles_.count(handle) == 0) return EBADF;
  const auto held = held_elsewhere_.find(name);
  const bool excluded = held != held_elsewhere_.end() && held->second.tries > 0 &&
                        (held->second.kind == LockKind::kExclusive || kind == LockKind::kExclusive);
  if (excluded) {
    --held->second.tries;
    return EWOULDBLOCK;
  }
  last_lock_taken_ = kind;
  return 0;
}

}  // namespace glimrax::testing
