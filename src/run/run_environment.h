// What a run works with: the files, the clock, the console, the program's
// own file, the identity of its process and the random source of
// independent draws, all of them replaceable by tests.
#pragma once

#include <string>

#include "console/console.h"
#include "system/clock.h"
#include "system/file_system.h"
#include "system/path_form.h"
#include "system/process_identity.h"
#include "system/program_file.h"
#include "system/random_source.h"

namespace glimrax {

struct RunEnvironment {
  FileSystem& files;
  Clock& clock;
  Console& console;
  ProgramFile program_file;  // read for the integrity self-check
  ProcessIdentity& identity;
  // Where each cloaked player's two draws come from when they do not come
  // from the clock-seeded generator, the default.
  RandomSource* independent_draws = nullptr;
  // How the data path argument is written: the system's, unless a test runs
  // the program on files of its own naming.
  PathForm path_form = NativePathForm();
};

}  // namespace glimrax
