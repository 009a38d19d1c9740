// The dry run's layer: the run sees its own writes, cuts and created files
// exactly as it would see them on disk, and nothing reaches the files under
// it; the failures that the real files give are met as a real run meets them.
// Then whole runs: a dry run over a game and a real run over a copy of it,
// at the same moment, show the same and end the same, and what the dry run
// saw at its end is what the real run left.
#include "gamefiles/dry_run_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "expected_pass.h"
#include "in_process_run.h"
#include "platform/posix/posix_file_system.h"
#include "program_run.h"

namespace glimrax::testing {
namespace {

// The folder `path` opened in `files`; it stays open to the test's end.
FolderHandle FolderOf(FileSystem& files, const std::string& path) {
  const FolderResult opened = files.OpenFolder(path);
  EXPECT_EQ(opened.error, 0) << path;
  return opened.folder;
}

// The whole of the entry `name` of `folder` as `files` show it.
Bytes ContentsThrough(FileSystem& files, FolderHandle folder, const std::string& name) {
  const OpenResult opened = files.OpenExisting(folder, name);
  EXPECT_EQ(opened.error, 0) << name;
  Bytes bytes(static_cast<std::size_t>(opened.size));
  const TransferResult read = files.ReadAt(opened.handle, 0, bytes);
  EXPECT_EQ(read.count, bytes.size());
  EXPECT_EQ(files.Close(opened.handle), 0);
  return bytes;
}

// Neither written nor cut, nor synced: a dry run has nothing on the disk to
// make durable.
void ExpectNothingWritten(const MemoryFileSystem& files) {
  for (const FileCall& call : files.calls()) {
    EXPECT_NE(call.kind, CallKind::kWrite) << call.name;
    EXPECT_NE(call.kind, CallKind::kTruncate) << call.name;
    EXPECT_NE(call.kind, CallKind::kSync) << call.name;
    EXPECT_NE(call.kind, CallKind::kSyncFolder) << call.name;
  }
}

// Seeded random writes, cuts, reads and reopens on an existing file and on
// a created one, made on a MemoryFileSystem (the truth) and through the
// layer over another one: every read and size must agree. Extents that
// join, overlap, lie beyond the end or are cut in two all come up.
TEST(DryRunFileSystem, ShowsTheRunItsOwnChangesAndKeepsThemFromTheFiles) {
  const Bytes original = [] {
    Bytes bytes(300);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
  }();
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    MemoryFileSystem truth;
    MemoryFileSystem under;
    truth.Put("d/old", original);
    under.Put("d/old", original);
    DryRunFileSystem layer(under);
    const FolderHandle truth_folder = FolderOf(truth, "d");
    const FolderHandle layer_folder = FolderOf(layer, "d");
    std::mt19937 random(seed);
    const auto below = [&random](std::uint64_t n) {
      return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(random);
    };
    const auto length_below = [&random](std::size_t n) {
      return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    std::map<std::string, std::pair<FileHandle, FileHandle>> open;  // truth's, the layer's
    const auto reopen = [&](const std::string& name) {
      if (const auto found = open.find(name); found != open.end()) {
        ASSERT_EQ(truth.Close(found->second.first), 0);
        ASSERT_EQ(layer.Close(found->second.second), 0);
      }
      const OpenResult in_truth = truth.OpenExisting(truth_folder, name);
      const OpenResult in_layer = layer.OpenExisting(layer_folder, name);
      ASSERT_EQ(in_layer.error, in_truth.error) << name;
      ASSERT_EQ(in_layer.size, in_truth.size) << name;
      open[name] = {in_truth.handle, in_layer.handle};
    };
    reopen("old");
    const OpenResult created_in_truth = truth.CreateNew(truth_folder, "new", 0644);
    const OpenResult created_in_layer = layer.CreateNew(layer_folder, "new", 0644);
    ASSERT_EQ(created_in_layer.error, 0);
    open["new"] = {created_in_truth.handle, created_in_layer.handle};

    for (int step = 0; step < 400; ++step) {
      const std::string name = below(2) == 0 ? "old" : "new";
      const auto [in_truth, in_layer] = open.at(name);
      const std::uint64_t size = truth.Size(in_truth).size;
      ASSERT_EQ(layer.Size(in_layer).size, size) << "seed " << seed << " step " << step;
      switch (below(4)) {
        case 0: {
          Bytes bytes(length_below(40) + 1);
          for (auto& byte : bytes) byte = static_cast<std::uint8_t>(below(256));
          const std::uint64_t at = below(size + 50);
          ASSERT_EQ(layer.WriteAt(in_layer, at, bytes).count, bytes.size());
          truth.WriteAt(in_truth, at, bytes);
          break;
        }
        case 1: {
          const std::uint64_t to = below(size + 30);
          ASSERT_EQ(layer.Truncate(in_layer, to), 0);
          truth.Truncate(in_truth, to);
          break;
        }
        case 2:
          reopen(name);
          break;
        default: {
          const std::uint64_t at = below(size + 20);
          Bytes expected(length_below(120));
          Bytes seen(expected.size());
          const TransferResult from_truth = truth.ReadAt(in_truth, at, expected);
          const TransferResult from_layer = layer.ReadAt(in_layer, at, seen);
          ASSERT_EQ(from_layer.error, 0);
          ASSERT_EQ(from_layer.count, from_truth.count) << "seed " << seed << " step " << step;
          EXPECT_EQ(seen, expected) << "seed " << seed << " step " << step;
        }
      }
    }
    for (const auto& [name, handles] : open) {
      ASSERT_EQ(truth.Close(handles.first), 0);
      ASSERT_EQ(layer.Close(handles.second), 0);
    }
    EXPECT_EQ(ContentsThrough(layer, layer_folder, "old"), truth.Contents("d/old"));
    EXPECT_EQ(ContentsThrough(layer, layer_folder, "new"), truth.Contents("d/new"));
    EXPECT_EQ(under.Contents("d/old"), original);
    EXPECT_FALSE(under.Has("d/new"));
    EXPECT_EQ(under.open_handles(), 0);
    ExpectNothingWritten(under);
  }
}

TEST(DryRunFileSystem, MeetsTheFailuresOfTheRealFiles) {
  MemoryFileSystem under;
  under.Put("d/file", Bytes(10, 1));
  under.PutReadOnly("d/read-only", Bytes(10, 2));
  under.PutDirectory("d/folder");
  DryRunFileSystem layer(under);
  const FolderHandle d = FolderOf(layer, "d");

  EXPECT_EQ(layer.OpenExisting(d, "missing").error, ENOENT);
  EXPECT_EQ(layer.OpenExisting(d, "read-only").error, EACCES);
  EXPECT_EQ(layer.OpenExisting(d, "folder").error, EISDIR);
  // A create is checked as the real one would be judged, and stays undone.
  EXPECT_EQ(layer.CreateNew(d, "file", 0644).error, EEXIST);
  under.SetFaultRule([](const FileCall& call) -> std::optional<Fault> {
    if (call.kind == CallKind::kCreate && call.name == "d/refused") return Fault{EROFS, false};
    return std::nullopt;
  });
  EXPECT_EQ(layer.CreateNew(d, "refused", 0644).error, EROFS);
  EXPECT_EQ(layer.OpenExisting(d, "refused").error, ENOENT);
  const OpenResult created = layer.CreateNew(d, "new", 0644);
  ASSERT_EQ(created.error, 0);
  EXPECT_EQ(layer.CreateNew(d, "new", 0644).error, EEXIST);
  EXPECT_EQ(layer.Close(created.handle), 0);
  EXPECT_FALSE(under.Has("d/new"));

  const OpenResult opened = layer.OpenExisting(d, "file");
  ASSERT_EQ(opened.error, 0);
  under.SetFaultRule([](const FileCall& call) -> std::optional<Fault> {
    if (call.kind == CallKind::kRead || call.kind == CallKind::kSize ||
        call.kind == CallKind::kClose) {
      return Fault{EIO, false};
    }
    return std::nullopt;
  });
  Bytes buffer(4);
  EXPECT_EQ(layer.ReadAt(opened.handle, 0, buffer).error, EIO);
  EXPECT_EQ(layer.Size(opened.handle).error, EIO);
  // The real lock is taken, so that a real run cannot change what the dry
  // one reads; shared, so that other dry runs and readers go on beside it.
  under.HoldLockElsewhere("d/file", 1);
  EXPECT_EQ(layer.TryLock(opened.handle, LockKind::kExclusive), EWOULDBLOCK);
  EXPECT_EQ(layer.TryLock(opened.handle, LockKind::kExclusive), 0);
  EXPECT_EQ(under.last_lock_taken(), LockKind::kShared);
  under.HoldLockElsewhere("d/file", 1, LockKind::kShared);
  EXPECT_EQ(layer.TryLock(opened.handle, LockKind::kExclusive), 0);
  EXPECT_EQ(layer.Close(opened.handle), EIO);
  EXPECT_EQ(under.open_handles(), 0);
  EXPECT_EQ(layer.Close(opened.handle), EBADF);
}

// The check of a create on disk answers as the create then does, and leaves
// no entry behind. A folder of mode 0555 stops a user but not root, and the
// check must follow the create in both.
TEST(PosixMayCreate, AnswersAsTheCreateWould) {
  TemporaryFolder folder;
  const std::string base = folder.path();
  ASSERT_EQ(::mkdir((base + "/locked").c_str(), 0555), 0);
  ASSERT_EQ(::mkdir((base + "/removed").c_str(), 0755), 0);
  WriteFileBytes(base + "/file", {1});
  ASSERT_EQ(::symlink((base + "/nowhere").c_str(), (base + "/dangling").c_str()), 0);
  PosixFileSystem files;
  const FolderHandle top = FolderOf(files, base);
  const FolderHandle locked = FolderOf(files, base + "/locked");
  // Removed while it is open: nothing can be made in it any more.
  const FolderHandle removed = FolderOf(files, base + "/removed");
  ASSERT_EQ(::rmdir((base + "/removed").c_str()), 0);
  const struct {
    FolderHandle folder;
    std::string folder_path;
    std::string name;
    int error;  // -1: as the create decides for this user
  } cases[] = {
      {top, base, "new", 0},
      {top, base, "file", EEXIST},
      {top, base, "dangling", EEXIST},
      {removed, base + "/removed", "new", ENOENT},
      {locked, base + "/locked", "new", -1},
  };
  for (const auto& c : cases) {
    const std::string path = c.folder_path + "/" + c.name;
    const int checked = files.MayCreate(c.folder, c.name);
    struct stat info {};
    const bool left_alone = ::lstat(path.c_str(), &info) == 0;
    if (c.error >= 0) {
      EXPECT_EQ(checked, c.error) << path;
    }
    const OpenResult created = files.CreateNew(c.folder, c.name, 0644);
    EXPECT_EQ(checked, created.error) << path;
    if (created.error == 0) {
      EXPECT_FALSE(left_alone) << path;
      EXPECT_EQ(files.Close(created.handle), 0);
      ::unlink(path.c_str());
    }
  }
  for (const FolderHandle open : {top, locked, removed}) EXPECT_EQ(files.CloseFolder(open), 0);
}

// A sync on disk: a file's by its descriptor, a folder's through an open of
// its own (the folder's descriptor is O_PATH, which no sync takes), and the
// system's error for a descriptor that is not open.
TEST(PosixSync, SyncsAFileAndTheFolderItIsIn) {
  TemporaryFolder folder;
  WriteFileBytes(folder.path() + "/twsmf.dat", {1, 2, 3});
  PosixFileSystem files;
  const FolderHandle top = FolderOf(files, folder.path());
  const OpenResult opened = files.OpenExisting(top, "twsmf.dat");
  ASSERT_EQ(opened.error, 0);
  EXPECT_EQ(files.WriteAt(opened.handle, 3, Bytes{4}).count, 1u);
  EXPECT_EQ(files.Sync(opened.handle), 0);
  EXPECT_EQ(files.SyncFolder(top), 0);
  EXPECT_EQ(files.Close(opened.handle), 0);
  EXPECT_EQ(files.Sync(opened.handle), EBADF);
  EXPECT_EQ(files.CloseFolder(top), 0);
}

// A game with every outcome, an old log with an end mark, and players whose
// failures come one after the other, so that each line must follow the last.
HostData GameWithEveryOutcome() {
  std::vector<std::pair<int, PlayerSetup>> players;
  for (int p = 2; p <= 150; p += 3) {
    players.push_back({p, {"P" + std::to_string(p), 2001, static_cast<std::int16_t>(p % 4 - 1)}});
  }
  return MakeHostData(151, players, 5);
}

// The same game in two sets of files, for a real run on one and a dry run
// on the other.
class RealAndDryRun {
 public:
  explicit RealAndDryRun(const std::optional<Bytes>& log) {
    for (MemoryFileSystem* files : {&real_files_, &dry_files_}) {
      PutHostData(*files, data_);
      if (log) files->Put(LogName(), *log);
    }
  }
  // The same rule on both sides, each with a copy of its own state.
  void FailOnBoth(const std::function<std::optional<Fault>(const FileCall&)>& rule) {
    real_files_.SetFaultRule(rule);
    dry_files_.SetFaultRule(rule);
  }
  // The host game at work on each side: `host` is shown every call before
  // it runs, with the files of its side, and may change them.
  void OnBoth(const std::function<void(MemoryFileSystem&, const FileCall&)>& host) {
    for (MemoryFileSystem* files : {&real_files_, &dry_files_}) {
      files->SetFaultRule([files, host](const FileCall& call) {
        host(*files, call);
        return std::optional<Fault>{};
      });
    }
    host_at_work_ = true;
  }
  // Both runs at the same moment: the same console text and end, and the
  // dry run sees at its end what the real run left, in files that it did
  // not change.
  InProcessRun RunBothAndCompare() {
    FixedClock real_clock;
    FixedClock dry_clock;
    const InProcessRun real = RunInProcess({"1", "data"}, real_files_, real_clock);
    DryRunFileSystem layer(dry_files_);
    const InProcessRun dry = RunInProcess({"1", "data"}, layer, dry_clock);
    EXPECT_EQ(dry.console_text, real.console_text);
    EXPECT_EQ(dry.outcome.exit_status(), real.outcome.exit_status());
    EXPECT_EQ(dry.outcome.failure(), real.outcome.failure());
    dry_files_.SetFaultRule({});
    const FolderHandle data = FolderOf(layer, kDataPath);
    for (const HostFileFacts& facts : kHostFiles) {
      const std::string name(facts.name);
      const std::string path = kDataPath + name;
      if (real_files_.Has(path)) {
        EXPECT_EQ(ContentsThrough(layer, data, name), real_files_.Contents(path)) << name;
      } else {
        EXPECT_EQ(layer.OpenExisting(data, name).error, ENOENT) << name;
      }
    }
    // What the host game left in them is the host game's.
    if (!host_at_work_) {
      EXPECT_EQ(dry_files_.Contents(PlayersName()), data_.players);
      EXPECT_EQ(dry_files_.Contents(ShipsName()), data_.ships);
      EXPECT_EQ(dry_files_.Contents(MessagesName()), data_.messages);
    }
    ExpectNothingWritten(dry_files_);
    // A stopped run leaves its files to the end of the process.
    EXPECT_EQ(dry_files_.open_handles(), real_files_.open_handles());
    return real;
  }

  const MemoryFileSystem& real_files() const { return real_files_; }
  const MemoryFileSystem& dry_files() const { return dry_files_; }

 private:
  HostData data_ = GameWithEveryOutcome();
  MemoryFileSystem real_files_;
  MemoryFileSystem dry_files_;
  bool host_at_work_ = false;
};

TEST(DryRun, GoesAsARealRunOnACopyGoes) {
  const std::string old_log = "old line\r\n\x1a\x1a";
  RealAndDryRun runs(Bytes(old_log.begin(), old_log.end()));
  const InProcessRun real = runs.RunBothAndCompare();
  EXPECT_EQ(real.outcome.exit_status(), 0);
  EXPECT_EQ(LinesOf(runs.real_files().Contents(LogName())).size(), 39u);  // the old line and 38
  EXPECT_EQ(runs.dry_files().Contents(LogName()), Bytes(old_log.begin(), old_log.end()));
}

TEST(DryRun, KeepsAMissingLogMissing) {
  RealAndDryRun runs(std::nullopt);
  EXPECT_EQ(runs.RunBothAndCompare().outcome.exit_status(), 0);
  EXPECT_FALSE(runs.dry_files().Has(LogName()));
}

// What a real run meets before it writes, the dry run meets too, with the
// same status and error line after the same console text.
TEST(DryRun, StopsWhereARealRunStopsBeforeWriting) {
  const struct {
    const char* label;
    bool log;
    CallKind kind;
    std::string name;
    int error;
    int nth;  // the first call of that kind on that file that fails
    int status;
  } cases[] = {
      {"the log cannot be created", false, CallKind::kCreate, LogName(), EACCES, 1, 5},
      {"the log cannot be opened", true, CallKind::kOpen, LogName(), EACCES, 1, 5},
      {"the second line's log cannot be opened", true, CallKind::kOpen, LogName(), EACCES, 2, 5},
      {"the log's tail cannot be read", true, CallKind::kRead, LogName(), EIO, 1, 162},
      {"the third line's log cannot be opened", true, CallKind::kOpen, LogName(), EIO, 3, 162},
      {"the ship records cannot be read", true, CallKind::kRead, ShipsName(), EIO, 1, 162},
      {"the message file's size", true, CallKind::kSize, MessagesName(), EIO, 3, 0},
      {"the file system keeps no locks", true, CallKind::kLock, PlayersName(), ENOLCK, 1, 0},
      {"the ship file cannot be closed", true, CallKind::kClose, ShipsName(), EIO, 1, 162},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RealAndDryRun runs(c.log ? std::optional<Bytes>(Bytes{'x', '\r', '\n'}) : std::nullopt);
    runs.FailOnBoth([&c, seen = 0](const FileCall& call) mutable -> std::optional<Fault> {
      if (call.kind != c.kind || call.name != c.name || ++seen < c.nth) return std::nullopt;
      return Fault{c.error, false};
    });
    EXPECT_EQ(runs.RunBothAndCompare().outcome.exit_status(), c.status);
  }
}

// The host game cuts a file short while the run is on: what is gone from it
// is gone for the dry run too, which stops where the real run stops, or goes
// on as it goes on, and never reads zeros in the place of the missing bytes.
TEST(DryRun, GoesAsARealRunGoesOnAFileTheHostCutShort) {
  const std::string old_log = std::string(300, 'o') + "\r\n";
  const struct {
    const char* label;
    std::string name;
    CallKind kind;
    int nth;  // the call of that kind on that file that the host's cut comes before
    std::size_t size;
    int status;
  } cases[] = {
      // The pass's first read of a record of its own, after the one read of
      // all of them: player 101's record is then cut away.
      {"the player file", PlayersName(), CallKind::kRead, 2, 100 * kPlayerRecordSize + 50, 100},
      // Before the second line: the log no longer holds the run's first.
      {"the log", LogName(), CallKind::kOpen, 3, 10, 0},
      {"the message file", MessagesName(), CallKind::kSize, 3, 2 * kMessageRecordSize, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RealAndDryRun runs(Bytes(old_log.begin(), old_log.end()));
    runs.OnBoth([&c, seen = 0](MemoryFileSystem& files, const FileCall& call) mutable {
      if (call.kind != c.kind || call.name != c.name || ++seen != c.nth) return;
      Bytes cut = files.Contents(c.name);
      cut.resize(c.size);
      files.Put(c.name, cut);
    });
    EXPECT_EQ(runs.RunBothAndCompare().outcome.exit_status(), c.status);
  }
}

}  // namespace
}  // namespace glimrax::testing
