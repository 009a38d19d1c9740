// What a run works with: the files, the clock, the console, the program's
// own file and the identity of its process, all of them replaceable by tests.
#pragma once

#include <string>

#include "app/process_identity.h"
#include "app/program_file.h"
#include "console/console.h"
#include "gamefiles/clock.h"
#include "gamefiles/file_system.h"

namespace glimrax {

struct RunEnvironment {
  FileSystem& files;
  Clock& clock;
  Console& console;
  ProgramFile program_file;  // read for the integrity self-check
  ProcessIdentity& identity;
};

}  // namespace glimrax
