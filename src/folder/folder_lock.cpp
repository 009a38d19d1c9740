#include "folder/folder_lock.h"

#include <string>

#include "system/system_error.h"

namespace glimrax {
namespace {

constexpr std::uint64_t kMicrosPerSecond = 1'000'000;
constexpr std::uint64_t kRetryMicros = 20'000;

bool MeansNoLocks(const SystemError& error) {
  return error.Is(ErrorKind::kNoLocks) || error.Is(ErrorKind::kNotSupported);
}

}  // namespace

bool BoundedWait::PauseBeforeRetry(const std::string& notice) {
  const std::uint64_t now = clock_.ElapsedMicros();
  if (!started_) started_ = now;
  const std::uint64_t so_far = now - *started_;
  if (so_far >= kLockWaitLimitSeconds * kMicrosPerSecond) return false;
  if (!said_ && so_far >= kLockWaitNoticeSeconds * kMicrosPerSecond) {
    console_.ConsoleWriteLine(notice);
    // Shown at once even in a cron log, not held back until the run ends.
    console_.Flush();
    said_ = true;
  }
  clock_.SleepForMicros(kRetryMicros);
  // Nothing is written while the run waits, so a break would otherwise
  // wait for the end of the wait.
  console_.ActOnKeyboardBreak();
  return true;
}

FolderLock LockDataFolder(RecordFile& file, Console& console, BoundedWait& wait) {
  for (;;) {
    const SystemError error = file.files->TryLock(file.handle, LockKind::kExclusive);
    if (error.ok()) return FolderLock{FolderLock::Outcome::kHeld, {}};
    if (MeansNoLocks(error)) {
      console.ConsoleWriteLine(
          "Warning: " + file.name + " cannot be locked (" + SystemErrorText(error) +
          "); this run goes on without the lock, so runs that overlap may lose messages.");
      return FolderLock{FolderLock::Outcome::kUnsupported, {}};
    }
    if (!error.Is(ErrorKind::kWouldBlock)) {
      return FolderLock{FolderLock::Outcome::kFailed,
                        SystemFailure(error, file.which, FileOperation::kLock)};
    }
    if (!wait.PauseBeforeRetry("Waiting: another run, or a script, holds the lock on " + file.name +
                               ".")) {
      return FolderLock{FolderLock::Outcome::kGaveUp, {}};
    }
  }
}

}  // namespace glimrax
