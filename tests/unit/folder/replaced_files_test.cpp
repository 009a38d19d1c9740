// A script under the folder's lock that puts fresh files in place by rename
// (a restore, a purge of read messages), or a fresh folder in the data
// folder's place, at the very moment of the run's lock try: between the
// run's opens and its lock, or while it waits. Whichever way the run gets
// the lock, it must work on the files that the names name then, hold the
// lock on the twdata.dat that its name names, and stop with nothing changed
// where the data path no longer names the folder it opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "expected_pass.h"
#include "folder/folder_lock.h"
#include "in_process_run.h"
#include "system/file_system_wrapper.h"
#include "system/system_error.h"

namespace glimrax::testing {
namespace {

// Does `act` to the files just before each of the run's lock tries (the
// first try is number 1), and tells whether, at the run's first write, the
// file that the name twdata.dat reaches was locked by the run.
class ScriptAtTheLockTry final : public FileSystemWrapper {
 public:
  using Act = std::function<void(MemoryFileSystem&, int)>;
  ScriptAtTheLockTry(MemoryFileSystem& files, Act act)
      : FileSystemWrapper(files), files_(files), act_(std::move(act)) {}

  SystemError TryLock(FileHandle handle, LockKind kind) override {
    act_(files_, ++tries_);
    return FileSystemWrapper::TryLock(handle, kind);
  }
  TransferResult WriteAt(FileHandle handle, std::uint64_t offset,
                         std::span<const std::uint8_t> bytes) override {
    if (!wrote_) locked_at_first_write_ = files_.HoldsLock(PlayersName());
    wrote_ = true;
    return FileSystemWrapper::WriteAt(handle, offset, bytes);
  }

  bool wrote() const { return wrote_; }
  bool locked_at_first_write() const { return locked_at_first_write_; }

 private:
  MemoryFileSystem& files_;
  Act act_;
  int tries_ = 0;
  bool wrote_ = false;
  bool locked_at_first_write_ = false;
};

// Ann loses her cloak (twdata.dat changes), Bo spends a reserve unit
// (ShipFile.dat changes); each gets a message and a log line.
HostData TwoCloaked() { return MakeHostData(151, {{5, {"Ann", 2500, 0}}, {9, {"Bo", 2500, 2}}}); }

TEST(ReplacedFiles, TheRunWorksOnTheFilesThatTheNamesNameOnceItHoldsTheLock) {
  const HostData data = TwoCloaked();
  const ExpectedPass expected = ExpectEveryCloakToFail(data);
  const auto fresh = [](const std::string& name) {
    return [name](MemoryFileSystem& files, int try_number) {
      if (try_number == 1) files.ReplaceByRename(name, files.Contents(name));
    };
  };
  const struct {
    const char* label;
    ScriptAtTheLockTry::Act act;
    int exit_status;
    std::string last_line;  // when the run stops before the pass
  } cases[] = {
      {"twdata.dat replaced", fresh(PlayersName()), 0, ""},
      {"ShipFile.dat replaced", fresh(ShipsName()), 0, ""},
      {"twsmf.dat replaced", fresh(MessagesName()), 0, ""},
      {"twdata.dat replaced again at the lock taken anew",
       [](MemoryFileSystem& files, int try_number) {
         if (try_number <= 2) files.ReplaceByRename(PlayersName(), files.Contents(PlayersName()));
       },
       0, ""},
      {"twdata.dat removed",
       [](MemoryFileSystem& files, int try_number) {
         if (try_number == 1) files.Remove(PlayersName());
       },
       2,
       "Could not open data/twdata.dat: " + SystemErrorText(SystemErrorOf(ErrorKind::kNotFound)) +
           "."},
      {"the data folder replaced",
       [](MemoryFileSystem& files, int try_number) {
         if (try_number == 1) files.ReplaceFolder(kDataPath);
       },
       75,
       "Error: data/ was replaced by another folder while the run started; nothing was changed."},
  };
  for (const bool after_a_wait : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (after_a_wait ? ", after a wait" : ", at the first try"));
      MemoryFileSystem files;
      PutHostData(files, data);
      if (after_a_wait) files.HoldLockElsewhere(PlayersName(), 3);
      ScriptAtTheLockTry script(files, c.act);
      FixedClock clock;
      const InProcessRun run = RunInProcess({"0", kDataPath}, script, clock);

      EXPECT_EQ(run.outcome.exit_status(), c.exit_status) << run.console_text;
      if (c.exit_status != 0) {
        EXPECT_FALSE(script.wrote()) << "a file was changed";
        EXPECT_NE(run.console_text.find(c.last_line + "\r\n"), std::string::npos)
            << run.console_text;
        continue;
      }
      // By their names, as the host game and the next run read them.
      EXPECT_TRUE(files.Contents(PlayersName()) == expected.players);
      EXPECT_TRUE(files.Contents(ShipsName()) == expected.ships);
      EXPECT_EQ(files.Contents(MessagesName()).size(),
                data.messages.size() + expected.messages.size() * kMessageRecordSize);
      EXPECT_EQ(LinesOf(files.Contents(LogName())), expected.log_lines);
      EXPECT_TRUE(script.locked_at_first_write())
          << "the run changed files without the lock of the twdata.dat that its name names";
    }
  }
}

// Another holds the lock of every file opened after it puts a fresh
// twdata.dat in place at the run's first lock try.
class ReplacingAndHoldingTheNewFile final : public FileSystemWrapper {
 public:
  explicit ReplacingAndHoldingTheNewFile(MemoryFileSystem& files)
      : FileSystemWrapper(files), files_(files) {}

  OpenResult OpenExisting(FolderHandle folder, const std::string& name) override {
    const OpenResult opened = FileSystemWrapper::OpenExisting(folder, name);
    if (replaced_ && opened.error.ok()) held_.push_back(opened.handle);
    return opened;
  }
  SystemError TryLock(FileHandle handle, LockKind kind) override {
    if (!replaced_) {
      files_.ReplaceByRename(PlayersName(), files_.Contents(PlayersName()));
      replaced_ = true;
    }
    if (std::find(held_.begin(), held_.end(), handle) != held_.end()) {
      return SystemErrorOf(ErrorKind::kWouldBlock);
    }
    return FileSystemWrapper::TryLock(handle, kind);
  }

 private:
  MemoryFileSystem& files_;
  bool replaced_ = false;
  std::vector<FileHandle> held_;
};

// The lock taken anew on a replaced twdata.dat waits within what is left of
// the run's one limit, and the run says once that it waits.
TEST(ReplacedFiles, TheLockTakenAnewWaitsWithinTheSameLimit) {
  MemoryFileSystem files;
  const HostData data = TwoCloaked();
  PutHostData(files, data);
  // 20 seconds of tries for the first lock.
  files.HoldLockElsewhere(PlayersName(), 1000);
  ReplacingAndHoldingTheNewFile script(files);
  FixedClock clock;
  const InProcessRun run = RunInProcess({"0", kDataPath}, script, clock);
  EXPECT_EQ(run.outcome.exit_status(), 75);
  EXPECT_EQ(clock.ElapsedMicros() / 1'000'000, kLockWaitLimitSeconds);
  const std::string waiting = "Waiting: another run, or a script, holds the lock on ";
  const std::size_t said = run.console_text.find(waiting);
  EXPECT_NE(said, std::string::npos);
  EXPECT_EQ(run.console_text.find(waiting, said + 1), std::string::npos);
  EXPECT_TRUE(files.Contents(PlayersName()) == data.players);
  EXPECT_TRUE(files.Contents(ShipsName()) == data.ships);
  EXPECT_TRUE(files.Contents(MessagesName()) == data.messages);
  EXPECT_FALSE(files.Has(LogName()));
}

}  // namespace
}  // namespace glimrax::testing
