// What `--help` and `--version` write on standard output, and what a misused
// option writes on standard error, as GNU programs do: no banner, no run.
#pragma once

#include <string>
#include <string_view>

#include "gamefiles/exit_statuses.h"

namespace glimrax {

// The usage summary: the calling syntax, the options, `prob` in short, the
// exit statuses of this system and where the documents are.
std::string HelpText();

// "glimrax 1.01", then the copyright and the licence.
std::string VersionText();

// "glimrax: " and `misuse`, then where the options are told.
std::string MisuseText(std::string_view misuse);

// What the help says that is the system's own, from the system's part of
// the program (src/platform).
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
