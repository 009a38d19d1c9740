/*
 * Records the calls by which a program changes its files, and rebuilds from that record the states
 * in which a crash could leave them. ChangeRecordingFileSystem passes calls on to a target file
 * system and appends those that took effect to changes_, in order. ForEachCrashState takes such a
 * list with the files as they were before it, and a Timeline splits the changes into units and
 * notes the syncs and sizes. For each crash point, the number of calls made before the crash, the
 * units that the model lets persist are marked and Timeline::Build applies them to the old files.
 */
#include "crash_states.h"

#include <algorithm>
#include <optional>
#include <random>
#include <unordered_set>

namespace glimrax::testing {
namespace {

// The unit in which a file system writes a file's data: each block of a
// write reaches the disk whole or not at all, and on its own.
constexpr std::uint64_t kBlock = 4096;

// A sync has no unit, since it adds no content of its own: it settles which units and sizes a
// crash can no longer take back.
enum class UnitKind { kCreate, kData, kCut };

// A part of a change that persists whole or not at all.
struct Unit {
  // Calls are counted from 0 here, so a unit of call i is part of a crash state only if the crash
  // point is at least i + 1.
  std::size_t change = 0;
  std::size_t file = 0;
  UnitKind kind = UnitKind::kData;
  // A create, a cut or data past the file's end (an append): in the ordered
  // model these persist in their order, an overwrite's blocks each on its own.
  bool ordered = true;
  std::uint64_t offset = 0;  // data: where it goes; a cut: the size it leaves
  std::uint64_t length = 0;  // data
  std::size_t from = 0;      // data: where it starts in the change's bytes
};

using Sizes = std::vector<std::optional<std::uint64_t>>;

// Keeps the units in call order, in units_ as well as in each file's list of indexes, and the
// syncs in call order too. The early break in Build and the binary searches over the syncs rest on
// that order.
class Timeline {
 public:
  Timeline(const FileSet& before, const std::vector<FileChange>& changes);

  std::size_t change_count() const { return changes_.size(); }
  std::size_t file_count() const { return names_.size(); }
  const std::vector<Unit>& units() const { return units_; }
  const std::vector<std::size_t>& units_of(std::size_t file) const { return units_of_file_[file]; }

  // Whether `unit` is durable in a crash after the first `crash_point` calls:
  // its file (for a create, the folder) was synced after it and before then.
  bool Durable(const Unit& unit, std::size_t crash_point) const;
  // The size of `file` after the changes of the first `point` calls.
  std::uint64_t SizeBefore(std::size_t file, std::size_t point) const;
  // The calls that changed the size of `file`.
  std::vector<std::size_t> SizeChanges(std::size_t file) const;
  // The sizes that `file` may have in a crash after `crash_point` calls in
  // the weakest model: the size at its last sync, or after any change since.
  std::vector<std::uint64_t> SizesSinceSync(std::size_t file, std::size_t crash_point) const;
  // Both ends are exclusive: a sync at call index 5 counts for after = 4 and before = 6, but not
  // for before = 5, when the crash comes ahead of it.
  bool SyncedBetween(std::size_t file, std::size_t after, std::size_t before) const;

  // The files after a crash that followed the first `crash_point` calls,
  // with the units marked in `kept` on the disk. Each file's size is
  // `sizes[file]` where given, else what its ordered units left it.
  FileSet Build(std::size_t crash_point, const std::vector<bool>& kept, const Sizes& sizes) const;

  std::string Describe(std::size_t change) const;

 private:
  std::size_t FileIndex(const std::string& name);

  // Both are references to the caller's objects, which must outlive the Timeline: Build reads the
  // old files and the written bytes from them.
  const FileSet& before_;
  const std::vector<FileChange>& changes_;
  std::vector<std::string> names_;
  std::vector<Unit> units_;
  std::vector<std::vector<std::size_t>> units_of_file_;
  std::vector<std::vector<std::size_t>> syncs_;  // the calls that synced each file
  std::vector<std::size_t> folder_syncs_;
  std::vector<std::uint64_t> initial_sizes_;
  // Of each file, every change and the size it left, in order.
  std::vector<std::vector<std::pair<std::size_t, std::uint64_t>>> sizes_after_;
};

// Gives a file its index at the first change or sync that names it. All per-file vectors grow here
// together, so that one index fits them all; a file that was not there before starts with size 0.
std::size_t Timeline::FileIndex(const std::string& name) {
  const auto found = std::find(names_.begin(), names_.end(), name);
  if (found != names_.end()) return static_cast<std::size_t>(found - names_.begin());
  names_.push_back(name);
  units_of_file_.emplace_back();
  syncs_.emplace_back();
  sizes_after_.emplace_back();
  const auto existing = before_.find(name);
  initial_sizes_.push_back(existing == before_.end() ? 0 : existing->second.size());
  return names_.size() - 1;
}

Timeline::Timeline(const FileSet& before, const std::vector<FileChange>& changes)
    : before_(before), changes_(changes) {
  // The running size of each file while the calls are replayed, under the same index as names_.
  std::vector<std::uint64_t> size;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const FileChange& change = changes[i];
    if (change.kind == ChangeKind::kSyncFolder) {
      folder_syncs_.push_back(i);
      continue;
    }
    const std::size_t file = FileIndex(change.file);
    // FileIndex adds at most one name for a call, so a single push keeps this vector level with
    // names_.
    if (size.size() < names_.size()) size.push_back(initial_sizes_[file]);
    const auto add = [&](const Unit& unit) {
      units_of_file_[file].push_back(units_.size());
      units_.push_back(unit);
    };
    switch (change.kind) {
      case ChangeKind::kSync:
        syncs_[file].push_back(i);
        // Goes on to the next call, past the end of the switch, so that a sync leaves no entry in
        // sizes_after_.
        continue;
      case ChangeKind::kCreate:
        add(Unit{i, file, UnitKind::kCreate, true, 0, 0, 0});
        size[file] = 0;
        break;
      case ChangeKind::kCut:
        add(Unit{i, file, UnitKind::kCut, true, change.offset, 0, 0});
        size[file] = change.offset;
        break;
      case ChangeKind::kWrite: {
        const std::uint64_t end = change.offset + change.bytes.size();
        // Splits the write at block borders and at the old end of the file. With an old size of
        // 6000, 5000 bytes written at 4000 give the units 4000-4096 and 4096-6000, which
        // overwrite, then 6000-8192 and 8192-9000, which are ordered. The size is raised only
        // after the loop, so that every piece is compared with the old end.
        for (std::uint64_t at = change.offset; at < end;) {
          std::uint64_t next = std::min(end, (at / kBlock + 1) * kBlock);
          // The part over the old end grows the file; the part below it
          // overwrites.
          if (at < size[file] && next > size[file]) next = size[file];
          add(Unit{i, file, UnitKind::kData, at >= size[file], at, next - at,
                   static_cast<std::size_t>(at - change.offset)});
          at = next;
        }
        size[file] = std::max(size[file], end);
        break;
      }
      // Dealt with before the switch, since a folder sync belongs to no file index.
      case ChangeKind::kSyncFolder:
        break;
    }
    sizes_after_[file].emplace_back(i, size[file]);
  }
}

bool Timeline::Durable(const Unit& unit, std::size_t crash_point) const {
  const std::vector<std::size_t>& syncs =
      unit.kind == UnitKind::kCreate ? folder_syncs_ : syncs_[unit.file];
  // Finds the first sync after the change; if that one comes too late, so do the others. A write
  // at index 2 with a sync at index 4 is durable from crash point 5 on, and at 4 it can still be
  // lost.
  const auto sync = std::upper_bound(syncs.begin(), syncs.end(), unit.change);
  return sync != syncs.end() && *sync < crash_point;
}

bool Timeline::SyncedBetween(std::size_t file, std::size_t after, std::size_t before) const {
  const auto sync = std::upper_bound(syncs_[file].begin(), syncs_[file].end(), after);
  return sync != syncs_[file].end() && *sync < before;
}

// Given a change's own index as `point`, this is the size just before that change, which is how
// the old-size states get theirs.
std::uint64_t Timeline::SizeBefore(std::size_t file, std::size_t point) const {
  std::uint64_t size = initial_sizes_[file];
  for (const auto& [change, after] : sizes_after_[file]) {
    if (change >= point) break;
    size = after;
  }
  return size;
}

std::vector<std::size_t> Timeline::SizeChanges(std::size_t file) const {
  std::vector<std::size_t> calls;
  std::uint64_t size = initial_sizes_[file];
  for (const auto& [change, after] : sizes_after_[file]) {
    // A write inside the file or a cut to its present size is passed over, as it leaves no
    // different older size to fall back to.
    if (after != size) calls.push_back(change);
    size = after;
  }
  return calls;
}

std::vector<std::uint64_t> Timeline::SizesSinceSync(std::size_t file,
                                                    std::size_t crash_point) const {
  const auto& syncs = syncs_[file];
  const auto after_last = std::lower_bound(syncs.begin(), syncs.end(), crash_point);
  // The last sync before the crash, or 0 if there was none, which makes every size from the start
  // possible. Suppose call 0 grows a file to 300, call 1 syncs it, call 2 cuts it to 200 and call
  // 3 grows it to 500: a crash after 4 calls may leave 200, 300 or 500. The list is never empty,
  // as the size at the sync is always in it.
  const std::size_t synced_at = after_last == syncs.begin() ? 0 : *std::prev(after_last);
  std::vector<std::uint64_t> sizes = {SizeBefore(file, synced_at)};
  for (const auto& [change, after] : sizes_after_[file]) {
    if (change >= synced_at && change < crash_point) sizes.push_back(after);
  }
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  return sizes;
}

// Starts from the old files and replays each file's kept units in call order, so that later data
// covers earlier data. `kept` has one entry for each unit of the whole timeline, not just of those
// before the crash.
FileSet Timeline::Build(std::size_t crash_point, const std::vector<bool>& kept,
                        const Sizes& sizes) const {
  FileSet files = before_;
  for (std::size_t file = 0; file < names_.size(); ++file) {
    const std::string& name = names_[file];
    bool exists = before_.contains(name);
    Bytes content = exists ? before_.at(name) : Bytes{};
    std::uint64_t size = content.size();
    for (const std::size_t index : units_of_file_[file]) {
      const Unit& unit = units_[index];
      // Units lie in call order, so the rest of this file's list comes after the crash as well.
      if (unit.change >= crash_point) break;
      if (!kept[index]) continue;
      switch (unit.kind) {
        case UnitKind::kCreate:
          exists = true;
          break;
        // The files of a recorded run are in memory, so every offset in them
        // fits the memory's sizes.
        case UnitKind::kCut:
          content.resize(static_cast<std::size_t>(unit.offset));
          size = unit.offset;
          break;
        case UnitKind::kData: {
          const Bytes& bytes = changes_[unit.change].bytes;
          const auto end = static_cast<std::size_t>(unit.offset + unit.length);
          // Data may lie past the end when the units before it were left out; the gap is filled
          // with zeros.
          if (content.size() < end) content.resize(end);
          std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(unit.from), unit.length,
                      content.begin() + static_cast<std::ptrdiff_t>(unit.offset));
          // An overwrite never raises the size. If an append of 4096 bytes to an empty file is
          // left out but a later overwrite of its first 10 bytes is kept, the size stays 0 and
          // those bytes are dropped at the end.
          if (unit.ordered) size = std::max(size, unit.offset + unit.length);
          break;
        }
      }
    }
    // Without its create a new file has no name in the folder, so it is absent even if its data
    // was kept.
    if (!exists) {
      files.erase(name);
      continue;
    }
    // A given size wins over the one that the units left. Where it is larger than the content, the
    // tail reads as zeros: a 100-byte file whose append of 50 was lost, but whose size of 150 was
    // kept, ends in 50 zeros.
    content.resize(static_cast<std::size_t>(sizes[file].value_or(size)));
    files[name] = std::move(content);
  }
  return files;
}

std::string Timeline::Describe(std::size_t change) const {
  // Indexed by the value of ChangeKind, so the names must stay in the order of its enumerators.
  static const char* const kKinds[] = {"create", "write", "cut", "sync", "folder sync"};
  const FileChange& made = changes_[change];
  std::string text = "call " + std::to_string(change + 1) + " (" +
                     kKinds[static_cast<int>(made.kind)] + " of " + made.file;
  if (made.kind == ChangeKind::kWrite || made.kind == ChangeKind::kCut) {
    text += " at " + std::to_string(made.offset);
  }
  return text + ")";
}

// Folds a whole state into one number by xor and multiply, so that states already offered can be
// told without keeping their files.
std::uint64_t HashOf(const FileSet& files) {
  std::uint64_t hash = 14695981039346656037u;
  const auto mix = [&hash](std::uint64_t value) {
    hash ^= value;
    hash *= 1099511628211u;
  };
  for (const auto& [name, bytes] : files) {
    for (const char c : name) mix(static_cast<std::uint8_t>(c));
    // The size goes in before the bytes, so that the border between one file's bytes and the next
    // file's name counts too.
    mix(bytes.size());
    for (const std::uint8_t byte : bytes) mix(byte);
  }
  return hash;
}

}  // namespace

FolderResult ChangeRecordingFileSystem::OpenFolder(const std::string& path) {
  const FolderResult opened = target().OpenFolder(path);
  if (opened.error.ok()) {
    // The path is stored with a closing slash, so that PathIn only has to append the name.
    folders_[opened.folder.number] = !path.empty() && path.back() == '/' ? path : path + '/';
  }
  return opened;
}

std::string ChangeRecordingFileSystem::PathIn(FolderHandle folder, const std::string& name) const {
  const auto found = folders_.find(folder.number);
  return (found == folders_.end() ? std::string() : found->second) + name;
}

OpenResult ChangeRecordingFileSystem::OpenExisting(FolderHandle folder, const std::string& name) {
  const OpenResult opened = target().OpenExisting(folder, name);
  if (opened.error.ok()) open_[opened.handle] = PathIn(folder, name);
  return opened;
}

OpenResult ChangeRecordingFileSystem::CreateNew(FolderHandle folder, const std::string& name,
                                                FilePermissions permissions) {
  const OpenResult created = target().CreateNew(folder, name, permissions);
  // Only a create that succeeded goes into the record; a failed one changed nothing that a crash
  // state would have to show.
  if (created.error.ok()) {
    open_[created.handle] = PathIn(folder, name);
    changes_.push_back(FileChange{ChangeKind::kCreate, PathIn(folder, name), 0, {}});
  }
  return created;
}

TransferResult ChangeRecordingFileSystem::WriteAt(FileHandle handle, std::uint64_t offset,
                                                  std::span<const std::uint8_t> bytes) {
  const TransferResult written = target().WriteAt(handle, offset, bytes);
  // A short write is recorded with just the bytes that got in, even when the result also carries
  // an error, since those bytes are in the file.
  if (written.count > 0) {
    changes_.push_back(
        FileChange{ChangeKind::kWrite, open_[handle], offset,
                   Bytes(bytes.begin(), bytes.begin() + static_cast<long>(written.count))});
  }
  return written;
}

SystemError ChangeRecordingFileSystem::Truncate(FileHandle handle, std::uint64_t size) {
  const SystemError error = target().Truncate(handle, size);
  if (error.ok()) changes_.push_back(FileChange{ChangeKind::kCut, open_[handle], size, {}});
  return error;
}

SystemError ChangeRecordingFileSystem::Sync(FileHandle handle) {
  const SystemError error = target().Sync(handle);
  if (error.ok()) changes_.push_back(FileChange{ChangeKind::kSync, open_[handle], 0, {}});
  return error;
}

// The record's file is the folder's path with its slash and no name. Timeline does not look it up
// among the files.
SystemError ChangeRecordingFileSystem::SyncFolder(FolderHandle folder) {
  const SystemError error = target().SyncFolder(folder);
  if (error.ok())
    changes_.push_back(FileChange{ChangeKind::kSyncFolder, PathIn(folder, ""), 0, {}});
  return error;
}

SystemError ChangeRecordingFileSystem::Close(FileHandle handle) {
  // Forgotten whether or not the close succeeds, so the handle must not be written, cut or synced
  // through this object afterwards.
  open_.erase(handle);
  return target().Close(handle);
}

const char* ModelName(CrashModel model) {
  switch (model) {
    case CrashModel::kKill:
      return "kill";
    case CrashModel::kOrderedJournal:
      return "ext4 data=ordered";
    case CrashModel::kWeakest:
      return "weakest POSIX";
  }
  return "?";
}

void ForEachCrashState(const FileSet& before, const std::vector<FileChange>& changes,
                       CrashModel model, const CrashStateChoice& choice,
                       const std::function<void(const CrashState&)>& visit) {
  const Timeline timeline(before, changes);
  const std::vector<Unit>& units = timeline.units();
  const std::size_t calls = timeline.change_count();
  const bool weakest = model == CrashModel::kWeakest;
  // Holds hashes alone. A state that several families can produce is visited once, under the
  // family that offers it first, so the order of the sections below decides the label.
  std::unordered_set<std::uint64_t> seen;
  const auto offer = [&](CrashFamily family, const std::string& how, FileSet files) {
    if (seen.insert(HashOf(files)).second) visit(CrashState{family, how, std::move(files)});
  };
  std::vector<bool> kept(units.size());
  // Sets every entry anew, which clears what the state before this one left in `kept`.
  const auto keep_all_before = [&](std::size_t crash_point) {
    for (std::size_t i = 0; i < units.size(); ++i) kept[i] = units[i].change < crash_point;
  };
  // Only the weakest model keeps a file's size apart from its data.
  const auto latest_sizes = [&](std::size_t crash_point) {
    Sizes sizes(timeline.file_count());
    if (weakest) {
      for (std::size_t file = 0; file < sizes.size(); ++file) {
        sizes[file] = timeline.SizeBefore(file, crash_point);
      }
    }
    return sizes;
  };
  // The last crash point to try for a change. With later_calls = 3, the change at index 4 is tried
  // at crash points 5 to 8, or up to the last call if that comes sooner.
  const auto later_end = [&](std::size_t change) {
    return std::min(calls, change + 1 + static_cast<std::size_t>(choice.later_calls));
  };

  // Runs from 0, the untouched files, to `calls`, the finished run, both included.
  for (std::size_t crash_point = 0; crash_point <= calls; ++crash_point) {
    keep_all_before(crash_point);
    offer(CrashFamily::kPrefix, "the first " + std::to_string(crash_point) + " calls",
          timeline.Build(crash_point, kept, latest_sizes(crash_point)));
  }

  // What finished calls did outlives the process, as the system still holds it, so a kill can only
  // cut short the write that was under way.
  if (model == CrashModel::kKill) {
    for (std::size_t change = 0; change < calls; ++change) {
      if (changes[change].kind != ChangeKind::kWrite) continue;
      for (std::size_t i = 0; i < units.size(); ++i) {
        const Unit& unit = units[i];
        const std::uint64_t end = unit.offset + unit.length;
        // A cut after a write's last unit would be the whole write, which the prefixes already
        // cover.
        const bool last_of_change = i + 1 == units.size() || units[i + 1].change != change;
        // The split at the old end of the file is no block border, so it is no place for a cut.
        // The write of 5000 bytes at 4000 over an old size of 6000 is cut at 4096 and 8192, not at
        // 6000.
        if (unit.change != change || last_of_change || end % kBlock != 0) continue;
        keep_all_before(change);
        // Adds the write's units up to the cut to everything that the calls before it did.
        for (std::size_t j = 0; j <= i; ++j) kept[j] = kept[j] || units[j].change == change;
        offer(CrashFamily::kCutWrite, timeline.Describe(change) + " cut at " + std::to_string(end),
              timeline.Build(change + 1, kept, Sizes(timeline.file_count())));
      }
    }
    return;
  }

  for (std::size_t left_out = 0; left_out < units.size(); ++left_out) {
    const Unit& unit = units[left_out];
    for (std::size_t crash_point = unit.change + 1; crash_point <= later_end(unit.change);
         ++crash_point) {
      // Once durable, a unit stays so for all later crash points, so the loop can end.
      if (timeline.Durable(unit, crash_point)) break;
      keep_all_before(crash_point);
      kept[left_out] = false;
      // The ordered model keeps no append or cut of a file without those
      // before it.
      if (!weakest && unit.ordered) {
        for (const std::size_t later : timeline.units_of(unit.file)) {
          if (later > left_out && units[later].ordered) kept[later] = false;
        }
      }
      offer(CrashFamily::kLeftOut,
            timeline.Describe(unit.change) + " left out, crash after " +
                std::to_string(crash_point) + " calls",
            timeline.Build(crash_point, kept, latest_sizes(crash_point)));
    }
  }

  if (weakest) {
    for (std::size_t file = 0; file < timeline.file_count(); ++file) {
      // Here all the data before the crash is kept and only the size is old, as if the file's size
      // had not reached the disk with its data.
      for (const std::size_t change : timeline.SizeChanges(file)) {
        for (std::size_t crash_point = change + 1; crash_point <= later_end(change);
             ++crash_point) {
          // A sync of the file after the change makes its new size durable, so the old one can no
          // longer come back at this or a later crash point.
          if (timeline.SyncedBetween(file, change, crash_point)) break;
          keep_all_before(crash_point);
          Sizes sizes = latest_sizes(crash_point);
          sizes[file] = timeline.SizeBefore(file, change);
          offer(CrashFamily::kOldSize,
                "the size before " + timeline.Describe(change) + ", crash after " +
                    std::to_string(crash_point) + " calls",
                timeline.Build(crash_point, kept, sizes));
        }
      }
    }
  }

  // With no calls the range from 1 to `calls` below would be empty, which the distribution does
  // not allow.
  if (calls == 0) return;
  // One generator serves all the states, so one more or one fewer draw for a state changes all the
  // states after it.
  std::mt19937 random(choice.seed);
  std::uniform_int_distribution<std::size_t> crash_points(1, calls);
  std::bernoulli_distribution coin;
  for (int state = 0; state < choice.random_states; ++state) {
    const std::size_t crash_point = crash_points(random);
    keep_all_before(crash_point);
    Sizes sizes(timeline.file_count());
    for (std::size_t file = 0; file < timeline.file_count(); ++file) {
      std::vector<std::size_t> ordered;
      for (const std::size_t index : timeline.units_of(file)) {
        const Unit& unit = units[index];
        // Durable units stay kept, and those from the crash on stay out; only what lies between is
        // left to chance.
        if (unit.change >= crash_point || timeline.Durable(unit, crash_point)) continue;
        if (!weakest && unit.ordered) {
          ordered.push_back(index);
        } else {
          kept[index] = coin(random);
        }
      }
      if (!ordered.empty()) {
        // Keeps the first `persisted` of the ordered units and drops the rest, so that no append
        // or cut persists without those before it. Both ends are possible: 0 loses them all,
        // ordered.size() loses none.
        const std::size_t persisted =
            std::uniform_int_distribution<std::size_t>(0, ordered.size())(random);
        for (std::size_t i = persisted; i < ordered.size(); ++i) kept[ordered[i]] = false;
      }
      if (weakest) {
        // The size is drawn apart from the data, so a state may have a new size with old data or
        // the reverse.
        const std::vector<std::uint64_t> allowed = timeline.SizesSinceSync(file, crash_point);
        sizes[file] =
            allowed[std::uniform_int_distribution<std::size_t>(0, allowed.size() - 1)(random)];
      }
    }
    offer(CrashFamily::kRandom,
          "random subset " + std::to_string(state + 1) + ", crash after " +
              std::to_string(crash_point) + " calls",
          timeline.Build(crash_point, kept, sizes));
  }
}

}  // namespace glimrax::testing
