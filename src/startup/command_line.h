// The command line: the options an operator may put before, between or after
// the two arguments `prob datapath`, as GNU programs read them, or `--help` or
// `--version` alone. A word is an option only where the program would
// otherwise refuse it as `prob`: it starts with "-" and a letter, or with
// "--". So every number, "-5" and "-$10" among them, stays `prob`, and "--"
// ends the options for a `prob` or `datapath` that would not be one.
#pragma once

#include <array>
#include <string>
#include <string_view>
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

// The options, in one table: the command line is read by it, the help lists
// it, and the documents are checked against it.
struct OptionFacts {
  enum class Effect {
    kDryRun,
    kIndependentDraws,
    // Every word after it is an argument.
    kEndOfOptions,
    // Help and the version must be the only argument.
    kHelp,
    kVersion,
  };

  // The short form's letter, or 0 for none.
  char letter;
  // The long form after "--"; empty for "--" itself.
  std::string_view name;
  Effect effect;
  // What the help says of it: its lines, each ended by a line end.
  std::string_view help;
};

inline constexpr std::array<OptionFacts, 5> kOptions{{
    {'n', "dry-run", OptionFacts::Effect::kDryRun,
     "do the whole run and show it, but change, cut or create\n"
     "no file of the data folder\n"},
    {'i', "independent", OptionFacts::Effect::kIndependentDraws,
     "take each cloaked player's two draws from the system's\n"
     "random source instead of the clock, so that players'\n"
     "verdicts are independent of each other\n"},
    {'\0', "", OptionFacts::Effect::kEndOfOptions, "end the options\n"},
    {'h', "help", OptionFacts::Effect::kHelp, "show this help and exit\n"},
    {'V', "version", OptionFacts::Effect::kVersion, "show the version and exit\n"},
}};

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
