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
#include "opened_folder.h"
#include "platform/posix/file_system.h"
#include "program_run.h"

namespace glimrax::testing {
namespace {

// The whole of the entry `name` of `folder` as `files` show it.
Bytes ContentsThrough(FileSystem& files, FolderHandle folder, const std::string& name) {
  const OpenResult opened = files.OpenExisting(folder, name);
  EXPECT_TRUE(opened.error.ok()) << name;
  Bytes bytes(static_cast<std::size_t>(opened.size));
  const TransferResult read = files.ReadAt(opened.handle, 0, bytes);
  EXPECT_EQ(read.count, bytes.size());
  EXPECT_TRUE(files.Close(opened.handle).ok());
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
        ASSERT_TRUE(truth.Close(found->second.first).ok());
        ASSERT_TRUE(layer.Close(found->second.second).ok());
      }
      const OpenResult in_truth = truth.OpenExisting(truth_folder, name);
      const OpenResult in_layer = layer.OpenExisting(layer_folder, name);
      ASSERT_EQ(in_layer.error, in_truth.error) << name;
      ASSERT_EQ(in_layer.size, in_truth.size) << name;
      open[name] = {in_truth.handle, in_layer.handle};
    };
    reopen("old");
    const OpenResult created_in_truth = truth.CreateNew(truth_folder, "new", FilePermissions{0644});
    const OpenResult created_in_layer = layer.CreateNew(layer_folder, "new", FilePermissions{0644});
    ASSERT_TRUE(created_in_layer.error.ok());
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
          ASSERT_TRUE(layer.Truncate(in_layer, to).ok());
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
          ASSERT_TRUE(from_layer.error.ok());
          ASSERT_EQ(from_layer.count, from_truth.count) << "seed " << seed << " step " << step;
          EXPECT_EQ(seen, expected) << "seed " << seed << " step " << step;
        }
      }
    }
    for (const auto& [name, handles] : open) {
      ASSERT_TRUE(truth.Close(handles.first).ok());
      ASSERT_TRUE(layer.Close(handles.second).ok());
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

  EXPECT_EQ(layer.OpenExisting(d, "missing").error.kind, ErrorKind::kNotFound);
  EXPECT_EQ(layer.OpenExisting(d, "read-only").error.kind, ErrorKind::kDenied);
  EXPECT_EQ(layer.OpenExisting(d, "folder").error.kind, ErrorKind::kDenied);
  // A create is checked as the real one would be judged, and stays undone.
  EXPECT_EQ(layer.CreateNew(d, "file", FilePermissions{0644}).error.kind, ErrorKind::kExists);
  under.SetFaultRule([](const FileCall& call) -> std::optional<Fault> {
    if (call.kind == CallKind::kCreate && call.name == "d/refused")
      return FailWith(ErrorKind::kWriteProtected);
    return std::nullopt;
  });
  EXPECT_EQ(layer.CreateNew(d, "refused", FilePermissions{0644}).error.kind,
            ErrorKind::kWriteProtected);
  EXPECT_EQ(layer.OpenExisting(d, "refused").error.kind, ErrorKind::kNotFound);
  const OpenResult created = layer.CreateNew(d, "new", FilePermissions{0644});
  ASSERT_TRUE(created.error.ok());
  EXPECT_EQ(layer.CreateNew(d, "new", FilePermissions{0644}).error.kind, ErrorKind::kExists);
  EXPECT_TRUE(layer.Close(created.handle).ok());
  EXPECT_FALSE(under.Has("d/new"));

  const OpenResult opened = layer.OpenExisting(d, "file");
  ASSERT_TRUE(opened.error.ok());
  under.SetFaultRule([](const FileCall& call) -> std::optional<Fault> {
    if (call.kind == CallKind::kRead || call.kind == CallKind::kSize ||
        call.kind == CallKind::kClose) {
      return FailWith(ErrorKind::kDeviceFailure);
    }
    return std::nullopt;
  });
  Bytes buffer(4);
  EXPECT_EQ(layer.ReadAt(opened.handle, 0, buffer).error.kind, ErrorKind::kDeviceFailure);
  EXPECT_EQ(layer.Size(opened.handle).error.kind, ErrorKind::kDeviceFailure);
  // The real lock is taken, so that a real run cannot change what the dry
  // one reads; shared, so that other dry runs and readers go on beside it.
  under.HoldLockElsewhere("d/file", 1);
  EXPECT_EQ(layer.TryLock(opened.handle, LockKind::kExclusive).kind, ErrorKind::kWouldBlock);
  EXPECT_TRUE(layer.TryLock(opened.handle, LockKind::kExclusive).ok());
  EXPECT_EQ(under.last_lock_taken(), LockKind::kShared);
  under.HoldLockElsewhere("d/file", 1, LockKind::kShared);
  EXPECT_TRUE(layer.TryLock(opened.handle, LockKind::kExclusive).ok());
  EXPECT_EQ(layer.Close(opened.handle).kind, ErrorKind::kDeviceFailure);
  EXPECT_EQ(under.open_handles(), 0);
  EXPECT_EQ(layer.Close(opened.handle).kind, ErrorKind::kInvalidHandle);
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
        EXPECT_EQ(layer.OpenExisting(data, name).error.kind, ErrorKind::kNotFound) << name;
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
    ErrorKind error;
    int nth;  // the first call of that kind on that file that fails
    int status;
  } cases[] = {
      {"the log cannot be created", false, CallKind::kCreate, LogName(), ErrorKind::kDenied, 1, 5},
      {"the log cannot be opened", true, CallKind::kOpen, LogName(), ErrorKind::kDenied, 1, 5},
      {"the second line's log cannot be opened", true, CallKind::kOpen, LogName(),
       ErrorKind::kDenied, 2, 5},
      {"the log's tail cannot be read", true, CallKind::kRead, LogName(), ErrorKind::kDeviceFailure,
       1, 162},
      {"the third line's log cannot be opened", true, CallKind::kOpen, LogName(),
       ErrorKind::kDeviceFailure, 3, 162},
      {"the ship records cannot be read", true, CallKind::kRead, ShipsName(),
       ErrorKind::kDeviceFailure, 1, 162},
      {"the message file's size", true, CallKind::kSize, MessagesName(), ErrorKind::kDeviceFailure,
       3, 0},
      {"the file system keeps no locks", true, CallKind::kLock, PlayersName(), ErrorKind::kNoLocks,
       1, 0},
      {"the ship file cannot be closed", true, CallKind::kClose, ShipsName(),
       ErrorKind::kDeviceFailure, 1, 162},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RealAndDryRun runs(c.log ? std::optional<Bytes>(Bytes{'x', '\r', '\n'}) : std::nullopt);
    runs.FailOnBoth([&c, seen = 0](const FileCall& call) mutable -> std::optional<Fault> {
      if (call.kind != c.kind || call.name != c.name || ++seen < c.nth) return std::nullopt;
      return FailWith(c.error);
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
