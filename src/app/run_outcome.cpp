/*
 * Builds the outcomes that end a run early, and the text of its runtime error line.
 */
#include "app/run_outcome.h"

#include <cstdio>

namespace glimrax {

RunOutcome StoppedBy(const IoFailure& failure) { return RunOutcome{failure.code, failure}; }

std::string RuntimeErrorLine(const IoFailure& failure) {
  // Even an 11-character code and two 8-digit hex numbers need only 50 bytes.
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n", failure.code,
                static_cast<unsigned>(failure.file), static_cast<unsigned>(failure.operation));
  return line;
}

RunOutcome FatalExit(Console& console, std::string_view message) {
  console.ConsoleWriteLine(message);
  return RunOutcome{kExitFatal, std::nullopt};
}

}  // namespace glimrax
