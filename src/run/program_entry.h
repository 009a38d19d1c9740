// What the program's entry point does on every system once it holds the
// command line: shows the help, the version or a misused option, or runs the
// program on the system's console screen, file system, clock and identity. What is
// each system's own (its arguments, its streams, its signals, its console
// device) stays in that system's main.
#pragma once

#include "console/text_screen.h"
#include "startup/command_line.h"
#include "system/clock.h"
#include "system/file_system.h"
#include "system/process_identity.h"
#include "system/program_file.h"

namespace glimrax {

// Help, the version or a misused option: written, and no run starts.
// Returns the process's exit status.
int ShowInformation(const CommandLine& command_line);

// The run that `command_line` asks for, on `screen`, once the keyboard break
// is noted and the screen is made; `real_files` are read through a layer that
// keeps a dry run's changes. Returns the process's exit status, or ends the
// process itself at a keyboard break or an ending signal.
int RunProgram(const CommandLine& command_line, TextScreen& screen, FileSystem& real_files,
               Clock& clock, ProcessIdentity& identity, ProgramFile program_file);

}  // namespace glimrax
