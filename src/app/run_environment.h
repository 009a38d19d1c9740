// What a run works with: the files, the clock, the console and the program's
// own file, all of them replaceable by tests.
#pragma once

#include <string>

#include "console/console.h"
#include "gamefiles/clock.h"
#include "gamefiles/file_system.h"

namespace glimrax {

struct RunEnvironment {
  FileSystem& files;
  Clock& clock;
  Console& console;
  std::string program_file;  // read for the integrity self-check
};

}  // namespace glimrax
