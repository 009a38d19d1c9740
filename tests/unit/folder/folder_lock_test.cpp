// The data folder's lock in-process: a run waits for a lock that another
// holds and then does its whole job, gives up after the limit having changed
// nothing, and goes on with a warning where the file system keeps no locks.
#include "folder/folder_lock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "in_process_run.h"

namespace glimrax::testing {
namespace {

constexpr char kWaiting[] = "Waiting: another run, or a script, holds the lock on data/twdata.dat.";

HostData OneCloaked() { return MakeHostData(151, {{9, {"Ann", 2500, 0}}}); }

int LockTries(const MemoryFileSystem& files) {
  int tries = 0;
  for (const FileCall& call : files.calls()) {
    if (call.kind == CallKind::kLock) {
      EXPECT_EQ(call.name, PlayersName());
      ++tries;
    }
  }
  return tries;
}

TEST(FolderLock, ARunWaitsForTheLockAndThenDoesItsWholeJob) {
  // Retries come every 20 ms: 10 tries wait 0.2 s, unseen; 100 wait 2 s.
  const struct {
    int tries_held;
    bool says_waiting;
  } cases[] = {{0, false}, {10, false}, {100, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tries_held);
    MemoryFileSystem files;
    PutHostData(files, OneCloaked());
    files.HoldLockElsewhere(PlayersName(), c.tries_held);
    FixedClock clock;
    const InProcessRun run = RunInProcess({"0", "data"}, files, clock);
    EXPECT_EQ(run.outcome.exit_status(), 0);
    EXPECT_EQ(LockTries(files), c.tries_held + 1);
    EXPECT_EQ(run.console_text.find(kWaiting) != std::string::npos, c.says_waiting);
    EXPECT_NE(run.console_text.find("Player #9 (Ann) had cloaking failer"), std::string::npos);
    // The lock comes before the odds line and the first record read; in
    // between, at the first try as after a wait, the data path and each
    // record file's name are looked at, to see whether they still name the
    // folder and the files that are open, which costs no open.
    const std::vector<FileCall>& calls = files.calls();
    std::size_t first_read = 0;
    while (calls[first_read].kind != CallKind::kRead) ++first_read;
    std::size_t lock = first_read;
    while (calls[lock].kind != CallKind::kLock) --lock;
    std::vector<CallKind> between;
    for (std::size_t i = lock + 1; i < first_read; ++i) between.push_back(calls[i].kind);
    const std::vector<CallKind> looked = {CallKind::kLookFolder, CallKind::kLook, CallKind::kLook,
                                          CallKind::kLook};
    EXPECT_EQ(between, looked);
  }
}

TEST(FolderLock, GivesUpAfterTheLimitHavingChangedNothing) {
  MemoryFileSystem files;
  const HostData data = OneCloaked();
  PutHostData(files, data);
  files.HoldLockElsewhere(PlayersName(), 1'000'000);
  FixedClock clock;
  const InProcessRun run = RunInProcess({"0", "data"}, files, clock);
  EXPECT_EQ(run.outcome.exit_status(), 75);
  EXPECT_FALSE(run.outcome.failure().has_value());
  EXPECT_EQ(clock.ElapsedMicros() / 1'000'000, kLockWaitLimitSeconds);
  const std::string tail =
      std::string(kWaiting) +
      "\r\nError: the data folder is still locked after 30 seconds; nothing was changed.\r\n";
  ASSERT_GE(run.console_text.size(), tail.size());
  EXPECT_EQ(run.console_text.substr(run.console_text.size() - tail.size()), tail);
  EXPECT_EQ(run.console_text.find("Probability"), std::string::npos);
  EXPECT_EQ(files.Contents(PlayersName()), data.players);
  EXPECT_EQ(files.Contents(ShipsName()), data.ships);
  EXPECT_EQ(files.Contents(MessagesName()), data.messages);
  EXPECT_FALSE(files.Has(LogName()));
}

TEST(FolderLock, AFileSystemWithoutLocksGetsAWarningAndTheRunGoesOn) {
  for (const ErrorKind kind : {ErrorKind::kNoLocks, ErrorKind::kNotSupported}) {
    SCOPED_TRACE(static_cast<int>(kind));
    MemoryFileSystem files;
    PutHostData(files, OneCloaked());
    files.SetFaultRule([kind](const FileCall& call) -> std::optional<Fault> {
      if (call.kind == CallKind::kLock) return FailWith(kind);
      return std::nullopt;
    });
    FixedClock clock;
    const InProcessRun run = RunInProcess({"0", "data"}, files, clock);
    EXPECT_EQ(run.outcome.exit_status(), 0);
    EXPECT_NE(run.console_text.find("Warning: data/twdata.dat cannot be locked (" +
                                    SystemErrorText(SystemErrorOf(kind)) +
                                    "); this run goes on without the lock, so runs that overlap "
                                    "may lose messages.\r\n"),
              std::string::npos);
    EXPECT_EQ(files.Contents(MessagesName()).size(), 4u * kMessageRecordSize);
  }
}

}  // namespace
}  // namespace glimrax::testing
