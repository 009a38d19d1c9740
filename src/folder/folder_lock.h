// One run at a time per data folder. A run holds the exclusive lock (flock)
// of its open twdata.dat from before its first record read to its end, so
// that runs that overlap take turns and each keeps all of its work, and so
// that an operator's script can keep runs out with flock(1) on the same file
// while it copies the folder. The host game itself takes no such lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/console.h"
#include "gamefiles/io_failure.h"
#include "gamefiles/record_file.h"
#include "system/clock.h"

namespace glimrax {

// How long a run waits for the lock before it gives up, and after how long
// of waiting it says so on the console. A record file that another program
// holds open without sharing is waited for within the same bounds.
inline constexpr std::uint64_t kLockWaitLimitSeconds = 30;
inline constexpr std::uint64_t kLockWaitNoticeSeconds = 1;

// A wait of start-up, bounded in time: the run tries again every 20 ms (short
// against a run of a few milliseconds, so that the one waiting goes on soon
// after the one before it ends), says once what it waits for, and acts on a
// keyboard break meanwhile. Its clock starts at the first pause, so a run
// that never waits never reads it.
class BoundedWait {
 public:
  // The wait's time and pauses come from `clock`; its notice goes to
  // `console`, where a break is acted on.
  BoundedWait(Clock& clock, Console& console) : clock_(clock), console_(console) {}

  // Pauses before the next try, and writes `notice` (shown at once) at the
  // first pause after the notice time; false, with no pause, once the wait
  // has lasted the limit.
  bool PauseBeforeRetry(const std::string& notice);

 private:
  Clock& clock_;
  Console& console_;
  std::optional<std::uint64_t> started_;
  bool said_ = false;
};

struct [[nodiscard]] FolderLock {
  enum class Outcome {
    kHeld,
    // The file system keeps no locks: the run goes on without one, and has
    // said so on the console.
    kUnsupported,
    // Still held by another after the wait limit.
    kGaveUp,
    // The system refused the lock otherwise; `failure` says how.
    kFailed,
    // The data path names another folder than the one the run opened, or
    // none: the folder was moved away, a restored one put in its place,
    // while the run started.
    kFolderReplaced,
  };

  Outcome outcome = Outcome::kHeld;
  IoFailure failure{};
};

// Takes the lock of `file`, waiting for it up to the limit of `wait`: a
// run's wait for the lock has one limit and one notice for all of it,
// however often the lock is taken anew on a replaced file. A file system
// without locks gets its warning on `console`.
FolderLock LockDataFolder(RecordFile& file, Console& console, BoundedWait& wait);

}  // namespace glimrax
