/*
 * Sorts the words after the program's name into options and operands in one pass. Help and the
 * version are granted only as the sole word; elsewhere among the options they are a misuse, as is
 * an unknown option, and the first misuse ends the reading. Options may stand before, between or
 * after the operands until a "--" ends them.
 */
#include "startup/command_line.h"

#include <string_view>

namespace glimrax {
namespace {

// Letters as ASCII has them, whatever the locale.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A lone "-" or a dash before a digit is an operand, so that a negative number such as "-5"
// reaches the run as its argument.
bool IsOption(std::string_view word) {
  if (word.size() < 2 || word[0] != '-') return false;
  return word[1] == '-' || IsLetter(word[1]);
}

bool IsAloneOnly(std::string_view word) {
  return word == "--help" || word == "-h" || word == "--version" || word == "-V";
}

// Sets the run option that `letter` stands for; false for any other letter.
bool SetShortOption(char letter, RunOptions& options) {
  if (letter == 'n') {
    options.dry_run = true;
  } else if (letter == 'i') {
    options.independent_draws = true;
  } else {
    return false;
  }
  return true;
}

CommandLine Misused(std::string misuse) {
  CommandLine command_line;
  command_line.request = CommandLine::Request::kMisused;
  command_line.misuse = std::move(misuse);
  return command_line;
}

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
  CommandLine command_line;
  if (arguments.size() == 1 && IsAloneOnly(arguments[0])) {
    const bool help = arguments[0] == "--help" || arguments[0] == "-h";
    command_line.request = help ? CommandLine::Request::kHelp : CommandLine::Request::kVersion;
    return command_line;
  }
  bool options_ended = false;
  for (const std::string& argument : arguments) {
    const std::string_view word = argument;
    if (options_ended || !IsOption(word)) {
      command_line.operands.push_back(argument);
      continue;
    }
    // The first "--" is dropped; a later one is kept as an operand, since options_ended is tested
    // before this.
    if (word == "--") {
      options_ended = true;
      continue;
    }
    if (IsAloneOnly(word)) return Misused("option '" + argument + "' stands alone");
    if (word == "--dry-run") {
      command_line.options.dry_run = true;
    } else if (word == "--independent") {
      command_line.options.independent_draws = true;
    } else if (word[1] == '-') {
      return Misused("unrecognized option '" + argument + "'");
    } else {
      // Short options may be bundled, as in "-ni"; help and the version
      // stand alone there too.
      for (const char letter : word.substr(1)) {
        if (letter == 'h' || letter == 'V') {
          return Misused(std::string("option '-") + letter + "' stands alone");
        }
        // In "-nx" the n is set first, then x ends the reading, and Misused returns a fresh
        // CommandLine without the n.
        if (!SetShortOption(letter, command_line.options)) {
          return Misused(std::string("invalid option -- '") + letter + "'");
        }
      }
    }
  }
  return command_line;
}

}  // namespace glimrax
