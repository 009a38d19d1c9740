/*
 * Keeps each file as a shared entry that its name and its open handles both point to, so a name
 * that is removed or replaced leaves earlier opens with the file they had. Calls on a file or
 * folder handle go through Record before the handle is checked, so even a call on a bad handle is
 * logged, numbered and offered to the fault rule. Entries are keyed by full path; a folder handle
 * stands for a path ending in "/", which PathIn joins to the entry's name. Folder identities are
 * kept apart from the entries and are made when a path is first asked about.
 */
#include "memory_file_system.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace glimrax::testing {
namespace {

// NameOf returns a reference, so this text needs storage that outlives the call.
const std::string kUnknownHandle = "<bad handle>";

SystemError NotFound() { return SystemErrorOf(ErrorKind::kNotFound); }
SystemError Taken() { return SystemErrorOf(ErrorKind::kExists); }
SystemError BadHandle() { return SystemErrorOf(ErrorKind::kInvalidHandle); }
SystemError Refused() { return SystemErrorOf(ErrorKind::kDenied); }
const std::string kUnknownFolder = "<bad folder>/";
// The device that folders are on; files are on device 1.
constexpr std::uint64_t kFolderDevice = 2;

// Gives one spelling to each folder: "data" and "data/" both become "data/", and an empty path
// becomes "/".
std::string AsFolderPath(const std::string& path) {
  return !path.empty() && path.back() == '/' ? path : path + '/';
}

// A file in memory can grow only as far as memory is counted: past that,
// writes and growth fail as past the largest file that a file system holds.
bool FitsInMemory(std::uint64_t offset, std::uint64_t count) {
  constexpr std::uint64_t kLargest = std::numeric_limits<std::size_t>::max();
  // Subtracts rather than adds, since offset + count could wrap: the largest 64-bit offset plus 1
  // would come out as 0 and seem to fit. The first test keeps the subtraction from going below
  // zero.
  return count <= kLargest && offset <= kLargest - count;
}

}  // namespace

// For a known name the entry is overwritten through the shared pointer, so open handles see the
// new bytes, flags and permissions while the number, and with it the file's identity, stays. A new
// name gets the next number, from 1 on; numbers are not used again after a removal.
void MemoryFileSystem::Place(const std::string& name, Entry entry) {
  std::shared_ptr<Entry>& placed = entries_[name];
  if (placed) {
    entry.number = placed->number;
    *placed = std::move(entry);
  } else {
    entry.number = ++files_made_;
    placed = std::make_shared<Entry>(std::move(entry));
  }
}

// The flag is looked at when a file is opened, not when it is written, so a handle opened earlier
// can still write. A later Put makes the file writable again, as it replaces the flags too.
void MemoryFileSystem::PutReadOnly(const std::string& name, Bytes bytes) {
  Place(name, Entry{std::move(bytes), false, false});
}

void MemoryFileSystem::PutDirectory(const std::string& name) {
  Place(name, Entry{{}, false, true});
}

void MemoryFileSystem::ReplaceByRename(const std::string& name, Bytes bytes) {
  // Without the erase, Put would write into the old entry: earlier opens would see the new bytes
  // and the identity would not change.
  entries_.erase(name);
  Put(name, std::move(bytes));
}

bool MemoryFileSystem::HoldsLock(const std::string& name) const {
  const auto named = entries_.find(name);
  if (named == entries_.end()) return false;
  for (const auto& [handle, open] : handles_) {
    // Compares entries, not names: a lock on a file that has since been replaced under this name
    // does not count.
    if (open.lock && open.entry == named->second) return true;
  }
  return false;
}

MemoryFileSystem::Entry* MemoryFileSystem::FileOf(FileHandle handle) {
  const auto found = handles_.find(handle);
  return found == handles_.end() ? nullptr : found->second.entry.get();
}

// Takes the place of any rule set before, so a second FailCall cancels the first. The index counts
// logged calls of every kind.
void MemoryFileSystem::FailCall(int index, Fault fault) {
  SetFaultRule([index, fault](const FileCall& call) -> std::optional<Fault> {
    if (call.index == index) return fault;
    return std::nullopt;
  });
}

// Logs the call first, so the rule sees its final index. The fault is only handed back; the caller
// decides what still happens, as when a failing close releases its handle.
std::optional<Fault> MemoryFileSystem::Record(CallKind kind, const std::string& name) {
  calls_.push_back(FileCall{static_cast<int>(calls_.size()) + 1, kind, name});
  if (!rule_) return std::nullopt;
  return rule_(calls_.back());
}

const std::string& MemoryFileSystem::NameOf(FileHandle handle) const {
  const auto found = handles_.find(handle);
  return found == handles_.end() ? kUnknownHandle : found->second.name;
}

std::string MemoryFileSystem::PathIn(FolderHandle folder, const std::string& name) const {
  const auto found = folders_.find(folder.number);
  return (found == folders_.end() ? kUnknownFolder : found->second) + name;
}

FileIdentity MemoryFileSystem::FolderIdentityOf(const std::string& path) {
  // A known path keeps its identity; a new one gets the count of known paths plus 1 as its inode,
  // so the first is 1 and the second 2.
  const auto [known, added] = folder_identities_.try_emplace(
      AsFolderPath(path), FileIdentity{kFolderDevice, folder_identities_.size() + 1});
  return known->second;
}

void MemoryFileSystem::ReplaceFolder(const std::string& path) {
  // Asking for the identity first also registers a path not yet seen. Inode 1 becomes 1001, well
  // away from the small numbers that new paths get.
  const FileIdentity before = FolderIdentityOf(path);
  folder_identities_[AsFolderPath(path)] = FileIdentity{before.device, before.inode + 1000};
}

FolderResult MemoryFileSystem::OpenFolder(const std::string& path) {
  if (const auto fault = Record(CallKind::kOpenFolder, path)) {
    return FolderResult{.error = fault->error};
  }
  if (!folder_.error.ok()) return folder_;
  // Entries are stored without a closing "/", so it is taken off before the lookup; a path that
  // matches no entry still opens.
  const std::string without_separator = AsFolderPath(path).substr(0, AsFolderPath(path).size() - 1);
  if (const auto named = entries_.find(without_separator);
      named != entries_.end() && !named->second->is_directory) {
    return FolderResult{.error = SystemErrorOf(ErrorKind::kNotAFolder)};
  }
  // The copy keeps the owner given to SetFolder; the handle and the identity are this open's own.
  FolderResult opened = folder_;
  opened.folder = FolderHandle{next_folder_++};
  opened.identity = FolderIdentityOf(path);
  folders_[opened.folder.number] = AsFolderPath(path);
  return opened;
}

FolderResult MemoryFileSystem::OpenFolderStepByStep(const std::string& path,
                                                    const PathStepRule& allowed) {
  opened_step_by_step_ = true;
  for (const PathStep& step : path_steps_) {
    if (!allowed(step)) {
      // A refused step never reaches OpenFolder, so the open is logged here; either way there is
      // one kOpenFolder call, and a fault's error goes before the refusal.
      if (const auto fault = Record(CallKind::kOpenFolder, path)) {
        return FolderResult{.error = fault->error};
      }
      return FolderResult{.error = Refused()};
    }
  }
  return OpenFolder(path);
}

IdentityResult MemoryFileSystem::FolderAt(const std::string& path) {
  if (const auto fault = Record(CallKind::kLookFolder, path))
    return IdentityResult{{}, fault->error};
  if (!folder_.error.ok()) return IdentityResult{{}, folder_.error};
  return IdentityResult{FolderIdentityOf(path), {}};
}

SystemError MemoryFileSystem::CloseFolder(FolderHandle folder) {
  // The path is looked up before the erase, which forgets it, and the fault is returned after it,
  // so a failed close still lets the folder go.
  const auto fault = Record(CallKind::kCloseFolder, PathIn(folder, ""));
  if (folders_.erase(folder.number) == 0) return BadHandle();
  return fault ? fault->error : SystemError{};
}

ListResult MemoryFileSystem::ListDirectory(FolderHandle folder_handle,
                                           const std::function<bool(std::string_view)>& wanted) {
  const std::string folder = PathIn(folder_handle, "");
  if (const auto fault = Record(CallKind::kList, folder)) return ListResult{{}, fault->error};
  if (!folders_.contains(folder_handle.number)) return ListResult{{}, BadHandle()};
  ListResult listed;
  for (const auto& [name, entry] : entries_) {
    // For the folder "data/", the entry "data/a" gives "a", while "data/sub/b" is dropped below
    // for its further "/". The names come out sorted, in the map's order.
    if (name.size() <= folder.size() || name.compare(0, folder.size(), folder) != 0) continue;
    const std::string rest = name.substr(folder.size());
    if (rest.find('/') == std::string::npos && wanted(rest)) listed.names.push_back(rest);
  }
  return listed;
}

OpenResult MemoryFileSystem::OpenExisting(FolderHandle folder, const std::string& entry) {
  const std::string name = PathIn(folder, entry);
  if (const auto fault = Record(CallKind::kOpen, name)) return OpenResult{-1, fault->error};
  if (!folders_.contains(folder.number)) return OpenResult{-1, BadHandle()};
  const auto found = entries_.find(name);
  if (found == entries_.end()) return OpenResult{-1, NotFound()};
  const Entry& file = *found->second;
  if (file.is_directory) return OpenResult{-1, Refused()};
  if (!file.writable) return OpenResult{-1, Refused()};
  // The handle shares the entry, which keeps the file alive after its name is gone. Handle numbers
  // only go up, so a closed one is not mistaken for a later open.
  handles_[next_handle_] = OpenFile{name, found->second, std::nullopt};
  return OpenResult{next_handle_++, {}, file.bytes.size(), file.permissions, IdentityOf(file)};
}

// Takes no handle and answers for read-only files and directories too, which OpenExisting refuses.
IdentityResult MemoryFileSystem::FileAt(FolderHandle folder, const std::string& entry) {
  const std::string name = PathIn(folder, entry);
  if (const auto fault = Record(CallKind::kLook, name)) return IdentityResult{{}, fault->error};
  if (!folders_.contains(folder.number)) return IdentityResult{{}, BadHandle()};
  const auto found = entries_.find(name);
  if (found == entries_.end()) return IdentityResult{{}, NotFound()};
  return IdentityResult{IdentityOf(*found->second), {}};
}

OpenResult MemoryFileSystem::CreateNew(FolderHandle folder, const std::string& entry,
                                       FilePermissions permissions) {
  const std::string name = PathIn(folder, entry);
  if (const auto fault = Record(CallKind::kCreate, name)) return OpenResult{-1, fault->error};
  if (!folders_.contains(folder.number)) return OpenResult{-1, BadHandle()};
  // Must come before Place, which would overwrite an existing file instead of failing.
  if (entries_.count(name) != 0) return OpenResult{-1, Taken()};
  Place(name, Entry{{}, true, false, permissions});
  const std::shared_ptr<Entry>& created = entries_.at(name);
  handles_[next_handle_] = OpenFile{name, created, std::nullopt};
  return OpenResult{next_handle_++, {}, 0, permissions, IdentityOf(*created)};
}

// Makes the same checks as CreateNew in the same order but adds no entry, so asking twice for a
// free name succeeds twice.
SystemError MemoryFileSystem::MayCreate(FolderHandle folder, const std::string& entry) {
  const std::string name = PathIn(folder, entry);
  if (const auto fault = Record(CallKind::kCreate, name)) return fault->error;
  if (!folders_.contains(folder.number)) return BadHandle();
  return entries_.count(name) != 0 ? Taken() : SystemError{};
}

TransferResult MemoryFileSystem::ReadAt(FileHandle handle, std::uint64_t offset,
                                        std::span<std::uint8_t> buffer) {
  // Held rather than returned at once, because a short transfer still has to move its half; a bad
  // handle's error goes before the fault's.
  const auto fault = Record(CallKind::kRead, NameOf(handle));
  const Entry* const file = FileOf(handle);
  if (file == nullptr) return TransferResult{0, BadHandle()};
  if (fault && !fault->short_transfer) return TransferResult{0, fault->error};
  const Bytes& bytes = file->bytes;
  // A read at or past the end moves no bytes and, without a fault, reports no error.
  if (offset >= bytes.size()) return TransferResult{0, fault ? fault->error : SystemError{}};
  const auto start = static_cast<std::size_t>(offset);
  std::size_t count = std::min(buffer.size(), bytes.size() - start);
  // With 10 bytes in the file, a read of 8 at offset 4 finds 6, and a short transfer gives 3; a
  // single byte halves to none.
  if (fault) count /= 2;
  // Past the end there is no position to copy from: an empty file has no
  // storage at all.
  if (count > 0) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(start), count, buffer.begin());
  }
  return TransferResult{count, fault ? fault->error : SystemError{}};
}

TransferResult MemoryFileSystem::WriteAt(FileHandle handle, std::uint64_t offset,
                                         std::span<const std::uint8_t> bytes) {
  const auto fault = Record(CallKind::kWrite, NameOf(handle));
  Entry* const file = FileOf(handle);
  if (file == nullptr) return TransferResult{0, BadHandle()};
  if (fault && !fault->short_transfer) return TransferResult{0, fault->error};
  const std::size_t count = fault ? bytes.size() / 2 : bytes.size();
  Bytes& contents = file->bytes;
  // Returns before the resize, so an empty write past the end does not make the file grow.
  if (count == 0) return TransferResult{0, fault ? fault->error : SystemError{}};
  if (!FitsInMemory(offset, count)) return TransferResult{0, SystemErrorOf(ErrorKind::kNoRoom)};
  const auto start = static_cast<std::size_t>(offset);
  // A gap before the write is filled with zeros: 2 bytes written at offset 10 of a 4-byte file
  // make it 12 long, with bytes 4 to 9 zero.
  if (contents.size() < start + count) contents.resize(start + count);
  std::copy_n(bytes.begin(), count, contents.begin() + static_cast<std::ptrdiff_t>(start));
  return TransferResult{count, fault ? fault->error : SystemError{}};
}

SizeResult MemoryFileSystem::Size(FileHandle handle) {
  if (const auto fault = Record(CallKind::kSize, NameOf(handle))) {
    return SizeResult{0, fault->error};
  }
  const Entry* const file = FileOf(handle);
  if (file == nullptr) return SizeResult{0, BadHandle()};
  return SizeResult{file->bytes.size(), {}};
}

SystemError MemoryFileSystem::Truncate(FileHandle handle, std::uint64_t size) {
  if (const auto fault = Record(CallKind::kTruncate, NameOf(handle))) return fault->error;
  Entry* const file = FileOf(handle);
  if (file == nullptr) return BadHandle();
  if (!FitsInMemory(size, 0)) return SystemErrorOf(ErrorKind::kNoRoom);
  // Works both ways: a smaller size cuts the file, a larger one extends it with zeros.
  file->bytes.resize(static_cast<std::size_t>(size));
  return {};
}

SystemError MemoryFileSystem::Sync(FileHandle handle) {
  if (const auto fault = Record(CallKind::kSync, NameOf(handle))) return fault->error;
  return handles_.count(handle) == 0 ? BadHandle() : SystemError{};
}

SystemError MemoryFileSystem::SyncFolder(FolderHandle folder) {
  if (const auto fault = Record(CallKind::kSyncFolder, PathIn(folder, ""))) return fault->error;
  return folders_.contains(folder.number) ? SystemError{} : BadHandle();
}

SystemError MemoryFileSystem::Close(FileHandle handle) {
  const auto fault = Record(CallKind::kClose, NameOf(handle));
  // The lock is part of the open, so erasing the handle releases it as well, even when a fault is
  // then reported.
  if (handles_.erase(handle) == 0) return BadHandle();
  return fault ? fault->error : SystemError{};
}

SystemError MemoryFileSystem::TryLock(FileHandle handle, LockKind kind) {
  const std::string& name = NameOf(handle);
  if (const auto fault = Record(CallKind::kLock, name)) return fault->error;
  const auto open = handles_.find(handle);
  if (open == handles_.end()) return BadHandle();
  // Two locks can stand together only if neither is exclusive.
  const auto excludes = [kind](LockKind held) {
    return held == LockKind::kExclusive || kind == LockKind::kExclusive;
  };
  const auto held = held_elsewhere_.find(name);
  // With 2 tries left, the next two excluded attempts fail and the third goes on to the check
  // below. An attempt that the held kind does not exclude uses up none.
  if (held != held_elsewhere_.end() && held->second.tries > 0 && excludes(held->second.kind)) {
    --held->second.tries;
    return SystemErrorOf(ErrorKind::kWouldBlock);
  }
  for (const auto& [other_handle, other] : handles_) {
    // Skips the handle itself, so an open that already has a lock can take another kind in its
    // place.
    if (other_handle != handle && other.entry == open->second.entry && other.lock &&
        excludes(*other.lock)) {
      return SystemErrorOf(ErrorKind::kWouldBlock);
    }
  }
  last_lock_taken_ = kind;
  open->second.lock = kind;
  return {};
}

}  // namespace glimrax::testing
