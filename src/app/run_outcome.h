// What a run hands back to the process: its exit status and, when a file
// operation stopped it, the failure that the error line on standard output
// names. Only the program's entry point ends the process.
#pragma once

#include <optional>
#include <string>

#include "console/console.h"
#include "gamefiles/clock.h"
#include "gamefiles/file_system.h"
#include "gamefiles/io_failure.h"

namespace glimrax {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFatal = 1;
inline constexpr int kExitKeyboardBreak = 255;

struct RunOutcome {
  int exit_status = kExitSuccess;
  std::optional<IoFailure> failure;
};

// The outcome of a run stopped by `failure`: its code is the exit status.
RunOutcome StoppedBy(const IoFailure& failure);

// "Runtime error NNN at FFFF:OOOO." and CR LF: the line that goes to
// standard output when a file operation stops the run.
std::string RuntimeErrorLine(const IoFailure& failure);

// What the run works with, all of it replaceable by tests.
struct RunEnvironment {
  FileSystem& files;
  Clock& clock;
  Console& console;
  std::string program_file;  // read for the integrity self-check
};

// Writes `message` as a console line in the colours in force and gives the
// outcome of a usage or data error.
RunOutcome FatalExit(Console& console, std::string_view message);

}  // namespace glimrax
