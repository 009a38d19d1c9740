#include "folder/folder_lock.h"

#include <string>

#include "system/system_error.h"

namespace glimrax {
namespace {

constexpr std::uint64_t kMicrosPerSecond = 1'000'000;
// Short against a run, which takes a few milliseconds: the one waiting goes
// on soon after the one before it ends.
constexpr std::uint64_t kRetryMicros = 20'000;

bool MeansNoLocks(const SystemError& error) {
  return error.Is(ErrorKind::kNoLocks) || error.Is(ErrorKind::kNotSupported);
}

}  // namespace

FolderLock LockDataFolder(RecordFile& file, RunEnvironment& environment, LockWait& wait) {
  Clock& clock = environment.clock;
  for (;;) {
    const SystemError error = file.files->TryLock(file.handle, LockKind::kExclusive);
    if (error.ok()) return FolderLock{FolderLock::Outcome::kHeld, {}};
    if (MeansNoLocks(error)) {
      environment.console.ConsoleWriteLine(
          "Warning: " + file.name + " cannot be locked (" + SystemErrorText(error) +
          "); this run goes on without the lock, so runs that overlap may lose messages.");
      return FolderLock{FolderLock::Outcome::kUnsupported, {}};
    }
    if (!error.Is(ErrorKind::kWouldBlock)) {
      return FolderLock{FolderLock::Outcome::kFailed,
                        SystemFailure(error, file.which, FileOperation::kLock)};
    }
    const std::uint64_t waited = clock.ElapsedMicros() - wait.started_micros;
    if (waited >= kLockWaitLimitSeconds * kMicrosPerSecond) {
      return FolderLock{FolderLock::Outcome::kGaveUp, {}};
    }
    if (!wait.said_waiting && waited >= kLockWaitNoticeSeconds * kMicrosPerSecond) {
      environment.console.ConsoleWriteLine("Waiting: another run, or a script, holds the lock on " +
                                           file.name + ".");
      // Shown at once even in a cron log, not held back until the run ends.
      environment.console.Flush();
      wait.said_waiting = true;
    }
    clock.SleepForMicros(kRetryMicros);
    // Nothing is written while the run waits, so a break would otherwise
    // wait for the lock or the limit.
    environment.console.ActOnKeyboardBreak();
  }
}

}  // namespace glimrax
