// Each system's part of the program's start. The one start of every system
// (run/program_entry.cpp) takes these steps, and those of the other seams,
// in this order:
//   1. OpenRunningProgramFile (system/program_file.h): the first open of all;
//   2. HoldStandardStreams;
//   3. LetWritesToAGoneReaderFail, before help or the version as before a run;
//   and for a run only:
//   4. LetWritesPastTheSizeLimitFail;
//   5. InstallKeyboardBreak (system/keyboard_break.h), so that a break
//      pending at start is noted at once;
//   6. OpenConsoleDevice and MakeTerminalScreen (system/console_device.h);
//   7. MakeSystemParts;
//   8. InstallEndingEvents (system/ending_events.h), once the terminal's
//      settings and the console's held text are known.
#pragma once

#include <memory>

#include "system/clock.h"
#include "system/file_system.h"
#include "system/process_identity.h"
#include "system/program_file.h"
#include "system/random_source.h"

namespace glimrax {

// Keeps the files that the program opens apart from its standard streams:
// started with one of them closed, the program would give its number to the
// next file it opens, a data file among them, and then write console text
// or the error line into that file. The program's own file, opened first,
// tells by its number whether one is closed; where one is, it gives that
// number up and the stream is made to hold something harmless. False where
// the streams cannot be held so: the run must not start.
bool HoldStandardStreams(ProgramFile& program_file);

// From now on, text written to a reader that has gone (a closed pipe) fails
// as a write to a full disk does, and never ends the process.
void LetWritesToAGoneReaderFail();

// From now on, a write past the operator's file-size limit fails as one on a
// full disk does (code 101), and never ends the run in the middle of a
// record.
void LetWritesPastTheSizeLimitFail();

// What a run works with of the system.
struct SystemParts {
  std::unique_ptr<FileSystem> files;
  // Made with the local time zone loaded, before the run opens any data
  // file: the zone needs a file handle of its own.
  std::unique_ptr<Clock> clock;
  std::unique_ptr<ProcessIdentity> identity;
  // For independent draws.
  std::unique_ptr<RandomSource> random;
};

SystemParts MakeSystemParts();

}  // namespace glimrax
