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

using Effect = OptionFacts::Effect;

bool StandsAlone(Effect effect) { return effect == Effect::kHelp || effect == Effect::kVersion; }

// The option whose long form is `word` ("--" and the name), if any.
const OptionFacts* LongOption(std::string_view word) {
  for (const OptionFacts& option : kOptions) {
    if (word.substr(2) == option.name) return &option;
  }
  return nullptr;
}

const OptionFacts* ShortOption(char letter) {
  for (const OptionFacts& option : kOptions) {
    if (option.letter != '\0' && option.letter == letter) return &option;
  }
  return nullptr;
}

// The option that `word` stands for alone: its long form, or its short
// form with no other letter.
const OptionFacts* WholeWordOption(std::string_view word) {
  if (word.starts_with("--")) return LongOption(word);
  return word.size() == 2 ? ShortOption(word[1]) : nullptr;
}

// Sets the run option that `effect` stands for.
void Apply(Effect effect, RunOptions& options) {
  if (effect == Effect::kDryRun) options.dry_run = true;
  if (effect == Effect::kIndependentDraws) options.independent_draws = true;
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
  if (arguments.size() == 1 && IsOption(arguments[0])) {
    if (const OptionFacts* option = WholeWordOption(arguments[0]);
        option != nullptr && StandsAlone(option->effect)) {
      command_line.request = option->effect == Effect::kHelp ? CommandLine::Request::kHelp
                                                             : CommandLine::Request::kVersion;
      return command_line;
    }
  }
  bool options_ended = false;
  for (const std::string& argument : arguments) {
    const std::string_view word = argument;
    if (options_ended || !IsOption(word)) {
      command_line.operands.push_back(argument);
      continue;
    }
    if (word.starts_with("--")) {
      const OptionFacts* option = LongOption(word);
      if (option == nullptr) return Misused("unrecognized option '" + argument + "'");
      if (StandsAlone(option->effect)) return Misused("option '" + argument + "' stands alone");
      if (option->effect == Effect::kEndOfOptions) options_ended = true;
      Apply(option->effect, command_line.options);
      continue;
    }
    // Short options may be bundled, as in "-ni"; help and the version
    // stand alone there too.
    for (const char letter : word.substr(1)) {
      const OptionFacts* option = ShortOption(letter);
      if (option == nullptr) {
        return Misused(std::string("invalid option -- '") + letter + "'");
      }
      if (StandsAlone(option->effect)) {
        return Misused(std::string("option '-") + letter + "' stands alone");
      }
      Apply(option->effect, command_line.options);
    }
  }
  return command_line;
}

}  // namespace glimrax
