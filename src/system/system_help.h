// What the help says that is the system's own (src/platform).
#pragma once

#include <string_view>

#include "system/exit_statuses.h"

namespace glimrax {

struct SystemHelp {
  // The statuses the help lists are those that occur on this family.
  SystemFamily family;
  // How the arguments are written there; lines, each ended by a line end.
  std::string_view arguments;
  // Where the full documentation is: one line.
  std::string_view documents;
};

SystemHelp ThisSystemsHelp();

}  // namespace glimrax
