// The command line: the options an operator may put before, between or after
// the two arguments `prob datapath`, as GNU programs read them, or `--help` or
// `--version` alone. A word is an option only where the program would
// otherwise refuse it as `prob`: it starts with "-" and a letter, or with
// "--". So every number, "-5" and "-$10" among them, stays `prob`, and "--"
// ends the options for a `prob` or `datapath` that would not be one.
#pragma once

#include <string>
#include <vector>

namespace glimrax {

// The last console line of a dry run, whatever its end.
inline constexpr char kDryRunClosingLine[] = "Dry run: nothing was changed.";

struct RunOptions {
  // The whole run, with no file of the data folder changed, cut or created.
  bool dry_run = false;
  // Each cloaked player's two draws from the system's random source instead
  // of the clock seeding.
  bool independent_draws = false;
};

struct CommandLine {
  enum class Request {
    kRun,
    kHelp,
    kVersion,
    // An option the program does not know, or one out of its place; `misuse`
    // says which, in a line as GNU programs word it.
    kMisused,
  };

  Request request = Request::kRun;
  RunOptions options;
  // The words that are not options, in their order: `prob`, `datapath` and
  // any further words.
  std::vector<std::string> operands;
  std::string misuse;
};

// Reads `arguments`, the words after the program's name.
CommandLine ReadCommandLine(const std::vector<std::string>& arguments);

}  // namespace glimrax
