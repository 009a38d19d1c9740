// The program's start, the same on every system once each system's entry
// point holds the command line's words: the steps of system/start_up.h in
// their order, then the help, the version or a misused option, or the run
// on the system's console screen, files, clock and identity.
#pragma once

#include <string>
#include <vector>

#include "startup/command_line.h"
#include "system/program_file.h"
#include "system/start_up.h"
#include "system/text_screen.h"

namespace glimrax {

// Starts the program on `arguments` (the words after its name). Returns the
// process's exit status, or ends the process itself at a keyboard break or
// an ending event.
int StartProgram(const std::vector<std::string>& arguments);

// Help, the version or a misused option: written, and no run starts.
// Returns the process's exit status.
int ShowInformation(const CommandLine& command_line);

// The run that `command_line` asks for, on `screen`, once the keyboard break
// is noted and the screen is made; the system's files are read through a
// layer that keeps a dry run's changes. Returns the process's exit status,
// or ends the process itself at a keyboard break or an ending event.
int RunProgram(const CommandLine& command_line, TextScreen& screen, SystemParts& system,
               ProgramFile program_file);

}  // namespace glimrax
