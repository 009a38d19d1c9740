// How a run ended, as the run hands it back to the process: the exit status
// follows from it, and a run stopped by a failed file operation carries the
// failure that the error line on standard output names. Only the program's
// entry point ends the process.
#pragma once

#include <optional>
#include <string>

#include "gamefiles/io_failure.h"
#include "system/exit_statuses.h"

namespace glimrax {

class RunOutcome {
 public:
  // The pass ran to its end.
  static RunOutcome Completed() { return RunOutcome(End::kCompleted, std::nullopt); }
  // A usage or data error, or a failed self-check: the run went no further.
  static RunOutcome Refused() { return RunOutcome(End::kRefused, std::nullopt); }
  // Another run, or a script, held the data folder's lock for longer than a
  // run waits, or put another folder in the data folder's place while the
  // run started; nothing was changed.
  static RunOutcome FolderBusy() { return RunOutcome(End::kFolderBusy, std::nullopt); }
  // Root could not take the identity of the data folder's owner.
  static RunOutcome IdentityNotTaken() { return RunOutcome(End::kIdentityNotTaken, std::nullopt); }
  // Root was given a folder of its own that others may write.
  static RunOutcome FolderOpenToOthers() {
    return RunOutcome(End::kFolderOpenToOthers, std::nullopt);
  }
  // Root's data path steps from one user's folder or link into another's:
  // that user, not the operator, chose where it leads. The same status: in
  // both, others decide what root's run would work on.
  static RunOutcome UnsafePathStep() { return RunOutcome(End::kUnsafePathStep, std::nullopt); }
  // A file operation failed; its code is the exit status.
  static RunOutcome StoppedBy(const IoFailure& failure) {
    return RunOutcome(End::kStopped, failure);
  }

  int exit_status() const;
  // The failure that stopped the run, if a failure did.
  const std::optional<IoFailure>& failure() const { return failure_; }

 private:
  enum class End {
    kCompleted,
    kRefused,
    kFolderBusy,
    kIdentityNotTaken,
    kFolderOpenToOthers,
    kUnsafePathStep,
    kStopped,
  };

  RunOutcome(End end, std::optional<IoFailure> failure) : end_(end), failure_(failure) {}

  End end_;
  std::optional<IoFailure> failure_;
};

// "Runtime error NNN at FFFF:OOOO." and CR LF: the line that goes to
// standard output when a file operation stops the run.
std::string RuntimeErrorLine(const IoFailure& failure);

}  // namespace glimrax
