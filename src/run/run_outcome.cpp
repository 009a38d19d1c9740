/*
 * Turns the way a run ended into the process's exit status, and a failed file operation into its
 * error line.
 */
#include "run/run_outcome.h"

#include <cstdio>

namespace glimrax {

int RunOutcome::exit_status() const {
  switch (end_) {
    case End::kCompleted:
      return kExitSuccess;
    case End::kRefused:
      return kExitRefused;
    case End::kFolderBusy:
      return kExitFolderBusy;
    case End::kIdentityNotTaken:
      return kExitIdentityNotTaken;
    case End::kFolderOpenToOthers:
    case End::kUnsafePathStep:
      return kExitFolderOpenToOthers;
    case End::kStopped:
      // StoppedBy alone makes this end and always stores a failure, so the optional holds a value
      // here.
      return failure_->code;
  }
  return kExitRefused;
}

std::string RuntimeErrorLine(const IoFailure& failure) {
  char line[64];
  // Code 5, file 2 and operation 1 give "Runtime error 005 at 0002:0001."
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n", failure.code,
                static_cast<unsigned>(failure.file), static_cast<unsigned>(failure.operation));
  return line;
}

}  // namespace glimrax
