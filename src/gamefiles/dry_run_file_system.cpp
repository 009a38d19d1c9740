/*
 * Answers file calls from an in-memory overlay laid over what the wrapped file system reports. An
 * open hands out a number of the layer's own, which leads through open_ to a file identity and
 * from there to the overlay kept under it, so opens of one file share their changes. Writes and
 * cuts alter just the overlay, while a read takes the real bytes first and copies the run's
 * extents over them. A folder has to be opened through this layer before names in it are looked
 * up, because created files are found by their folder's path.
 */
#include "gamefiles/dry_run_file_system.h"

#include <algorithm>

namespace glimrax {
namespace {

// The errors of conditions that the layer finds itself.
SystemError NameTaken() { return SystemErrorOf(ErrorKind::kExists); }
SystemError NotItsHandle() { return SystemErrorOf(ErrorKind::kInvalidHandle); }

using Extents = std::map<std::uint64_t, std::vector<std::uint8_t>>;

// Cuts every extent back to the bytes below `end`.
void CutExtents(Extents& extents, std::uint64_t end) {
  // Extents are disjoint, so of those that start below `end` only the last can reach past it. With
  // 10 bytes at 0 and 10 at 20, a cut at 25 leaves the first whole and 5 bytes of the second.
  extents.erase(extents.lower_bound(end), extents.end());
  if (extents.empty()) return;
  auto& [offset, bytes] = *extents.rbegin();
  if (offset + bytes.size() > end) bytes.resize(static_cast<std::size_t>(end - offset));
}

// Puts `bytes` at `offset`, over whatever extents it covers, and joins the
// extents it touches into one.
void PutExtent(Extents& extents, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  std::uint64_t start = offset;
  const std::uint64_t end = offset + bytes.size();
  std::vector<std::uint8_t> joined;
  // The extent before this one is taken in too when it reaches or just meets `offset`: 5 bytes
  // written at 10, after 10 bytes at 0, make one extent of 15.
  auto first = extents.upper_bound(offset);
  if (first != extents.begin() &&
      std::prev(first)->first + std::prev(first)->second.size() >= offset) {
    --first;
  }
  auto last = first;
  while (last != extents.end() && last->first <= end) ++last;
  if (first != last) {
    start = std::min(start, first->first);
    const auto& tail = *std::prev(last);
    // For extents 0 to 10 and 12 to 20, a write of 8 to 14 gives a `start` of 0 and 20 bytes; the
    // gap at 10 lies inside the write, so no zero of the fill remains.
    joined.assign(static_cast<std::size_t>(std::max(end, tail.first + tail.second.size()) - start),
                  0);
    for (auto it = first; it != last; ++it) {
      std::copy(it->second.begin(), it->second.end(),
                joined.begin() + static_cast<std::ptrdiff_t>(it->first - start));
    }
    extents.erase(first, last);
  } else {
    joined.resize(bytes.size());
  }
  // Copied after the old extents, so that the newest bytes win where they overlap.
  std::copy(bytes.begin(), bytes.end(),
            joined.begin() + static_cast<std::ptrdiff_t>(offset - start));
  extents.emplace(start, std::move(joined));
}

}  // namespace

void DryRunFileSystem::FollowCutOfTheRealFile(Overlay& overlay, std::uint64_t real_size) {
  // The limit never rises, so real bytes added later stay unseen. A file of 100 bytes that the run
  // extended to 120 and that is then found at 60 loses the run's bytes past 60 and ends there.
  if (real_size >= overlay.real_limit) return;
  CutExtents(overlay.extents, real_size);
  overlay.size = real_size;
  overlay.real_limit = real_size;
}

DryRunFileSystem::OpenFile* DryRunFileSystem::Find(FileHandle handle) {
  const auto found = open_.find(handle);
  return found == open_.end() ? nullptr : &found->second;
}

OpenResult DryRunFileSystem::Open(const OpenResult& real) {
  const FileHandle handle = next_handle_++;
  open_[handle] = OpenFile{real.identity, real.handle};
  return OpenResult{handle, {}, overlays_.at(real.identity).size, real.permissions, real.identity};
}

OpenResult DryRunFileSystem::OpenCreated(const FileIdentity& identity) {
  const FileHandle handle = next_handle_++;
  open_[handle] = OpenFile{identity, std::nullopt};
  const Overlay& overlay = overlays_.at(identity);
  return OpenResult{handle, {}, overlay.size, overlay.permissions, overlay.identity};
}

FolderResult DryRunFileSystem::Opened(const FolderResult& folder, const std::string& path) {
  if (folder.error.ok()) folder_paths_[folder.folder] = path;
  return folder;
}

FolderResult DryRunFileSystem::OpenFolder(const std::string& path) {
  return Opened(target().OpenFolder(path), path);
}

FolderResult DryRunFileSystem::OpenFolderStepByStep(const std::string& path,
                                                    const PathStepRule& allowed) {
  return Opened(target().OpenFolderStepByStep(path, allowed), path);
}

std::string DryRunFileSystem::CreatedKey(FolderHandle folder, const std::string& name) const {
  const auto found = folder_paths_.find(folder);
  std::string key = found == folder_paths_.end() ? std::string() : found->second;
  // A name has no separator in it, so the key cannot be another folder's.
  if (key.empty() || key.back() != '/') key += '/';
  return key + name;
}

OpenResult DryRunFileSystem::OpenExisting(FolderHandle folder, const std::string& name) {
  if (const auto created = created_.find(CreatedKey(folder, name)); created != created_.end()) {
    return OpenCreated(created->second);
  }
  const OpenResult opened = target().OpenExisting(folder, name);
  if (!opened.error.ok()) return opened;
  // A later open keeps the overlay and its changes; the real size then matters only if it has
  // fallen below the limit.
  const auto [overlay, first_open] = overlays_.try_emplace(opened.identity);
  if (first_open) {
    overlay->second.size = opened.size;
    overlay->second.real_limit = opened.size;
  } else {
    FollowCutOfTheRealFile(overlay->second, opened.size);
  }
  return Open(opened);
}

IdentityResult DryRunFileSystem::FileAt(FolderHandle folder, const std::string& name) {
  if (const auto created = created_.find(CreatedKey(folder, name)); created != created_.end()) {
    return IdentityResult{created->second, {}};
  }
  return target().FileAt(folder, name);
}

OpenResult DryRunFileSystem::CreateNew(FolderHandle folder, const std::string& name,
                                       FilePermissions permissions) {
  if (created_.contains(CreatedKey(folder, name))) return OpenResult{-1, NameTaken()};
  const SystemError refused = target().MayCreate(folder, name);
  if (!refused.ok()) return OpenResult{-1, refused};
  // A file of its own, as a new file on disk would be: no device numbers
  // its files so.
  const FileIdentity identity{~std::uint64_t{0}, ++created_files_};
  created_[CreatedKey(folder, name)] = identity;
  // Size and limit start at 0, so the file's bytes come from extents alone. The entry must exist
  // before OpenCreated looks it up.
  Overlay& overlay = overlays_[identity];
  overlay.permissions = permissions;
  overlay.identity = identity;
  return OpenCreated(identity);
}

SystemError DryRunFileSystem::MayCreate(FolderHandle folder, const std::string& name) {
  if (created_.contains(CreatedKey(folder, name))) return NameTaken();
  return target().MayCreate(folder, name);
}

TransferResult DryRunFileSystem::ReadAt(FileHandle handle, std::uint64_t offset,
                                        std::span<std::uint8_t> buffer) {
  const OpenFile* const file = Find(handle);
  if (file == nullptr) return TransferResult{0, NotItsHandle()};
  const Overlay& overlay = OverlayOf(*file);
  const std::size_t count =
      offset >= overlay.size
          ? 0
          : static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), overlay.size - offset));
  const auto wanted = buffer.first(count);
  // Bytes that neither the real file nor an extent covers, as after a write past the end, read as
  // zeros.
  std::fill(wanted.begin(), wanted.end(), std::uint8_t{0});
  if (file->real) {
    // Read even where the run's own bytes lie, and read no bytes past the
    // real ones: a real run's read would go to the file all the same.
    const std::uint64_t real_count =
        offset < overlay.real_limit ? std::min<std::uint64_t>(count, overlay.real_limit - offset)
                                    : 0;
    const auto real_part = wanted.first(static_cast<std::size_t>(real_count));
    const TransferResult read = target().ReadAt(*file->real, offset, real_part);
    if (!read.error.ok()) return read;
    // The real file got shorter under the run: it ends where the read did.
    if (read.count < real_part.size()) return read;
  }
  const std::uint64_t end = offset + count;
  // Extents lie in order of offset, so the loop stops at the first that starts at or past `end`.
  // For a read of 90 to 120, an extent of 100 to 120 lands 10 bytes into the buffer.
  for (auto it = overlay.extents.begin(); it != overlay.extents.end() && it->first < end; ++it) {
    const std::uint64_t from = std::max(offset, it->first);
    const std::uint64_t to = std::min<std::uint64_t>(end, it->first + it->second.size());
    if (from >= to) continue;
    std::copy(it->second.begin() + static_cast<std::ptrdiff_t>(from - it->first),
              it->second.begin() + static_cast<std::ptrdiff_t>(to - it->first),
              wanted.begin() + static_cast<std::ptrdiff_t>(from - offset));
  }
  return TransferResult{count, {}};
}

TransferResult DryRunFileSystem::WriteAt(FileHandle handle, std::uint64_t offset,
                                         std::span<const std::uint8_t> bytes) {
  const OpenFile* const file = Find(handle);
  if (file == nullptr) return TransferResult{0, NotItsHandle()};
  Overlay& overlay = OverlayOf(*file);
  if (!bytes.empty()) PutExtent(overlay.extents, offset, bytes);
  overlay.size = std::max<std::uint64_t>(overlay.size, offset + bytes.size());
  return TransferResult{bytes.size(), {}};
}

SizeResult DryRunFileSystem::Size(FileHandle handle) {
  const OpenFile* const file = Find(handle);
  if (file == nullptr) return SizeResult{0, NotItsHandle()};
  if (file->real) {
    const SizeResult real = target().Size(*file->real);
    if (!real.error.ok()) return real;
    // A cut noticed here takes effect before the overlay's size is told, which may exceed the real
    // one by the run's own appends.
    FollowCutOfTheRealFile(OverlayOf(*file), real.size);
  }
  return SizeResult{OverlayOf(*file).size, {}};
}

SystemError DryRunFileSystem::Truncate(FileHandle handle, std::uint64_t size) {
  const OpenFile* const file = Find(handle);
  if (file == nullptr) return NotItsHandle();
  Overlay& overlay = OverlayOf(*file);
  CutExtents(overlay.extents, size);
  overlay.size = size;
  // The limit stays down when the file grows again: after a cut to 40 and a growth to 80, bytes 40
  // to 80 read as zeros, whatever the real file holds there.
  overlay.real_limit = std::min(overlay.real_limit, size);
  return {};
}

SystemError DryRunFileSystem::Sync(FileHandle handle) {
  return Find(handle) == nullptr ? NotItsHandle() : SystemError{};
}

SystemError DryRunFileSystem::Close(FileHandle handle) {
  const auto found = open_.find(handle);
  if (found == open_.end()) return NotItsHandle();
  // Copied out before the erase destroys the entry, which goes even if the real close fails.
  const std::optional<FileHandle> real = found->second.real;
  open_.erase(found);
  return real ? target().Close(*real) : SystemError{};
}

SystemError DryRunFileSystem::TryLock(FileHandle handle, LockKind /*kind*/) {
  const OpenFile* const file = Find(handle);
  if (file == nullptr) return NotItsHandle();
  // The real lock keeps a real run from changing the files under the dry one.
  return file->real ? target().TryLock(*file->real, LockKind::kShared) : SystemError{};
}

}  // namespace glimrax
