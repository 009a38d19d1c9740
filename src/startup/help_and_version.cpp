/*
 * Builds the texts as strings and leaves writing them to the caller. The help's option and status
 * lists come from kOptions and kExitStatuses, so a row added to either table can appear without a
 * change here. Both lists go through Hanging, which lines up their texts at a column.
 */
#include "startup/help_and_version.h"

#include <cstddef>

#include "startup/command_line.h"
#include "startup/version.h"

namespace glimrax {
namespace {

// Where the words after an option's forms, or a status's number, begin.
constexpr std::size_t kOptionTextColumn = 21;
constexpr std::size_t kStatusTextColumn = 7;

// `lines` after `head`, the first on its line and every further one under
// it, at `column`.
std::string Hanging(std::string head, std::size_t column, std::string_view lines) {
  // "  -n, --dry-run" has 15 characters, so 6 spaces bring it to column 21. A head that reaches
  // the column still gets one space, and the test keeps the unsigned difference from wrapping.
  std::string text = head.append(column > head.size() ? column - head.size() : 1, ' ');
  std::size_t start = 0;
  while (start < lines.size()) {
    const std::size_t end = lines.find('\n', start);
    if (start != 0) text.append(column, ' ');
    text.append(lines.substr(start, end - start)).push_back('\n');
    // A status's meaning has no line end: find gives npos, substr stops at the end of the text,
    // and the loop ends with the line end already added.
    start = end == std::string_view::npos ? lines.size() : end + 1;
  }
  return text;
}

std::string OptionLines() {
  std::string text;
  for (const OptionFacts& option : kOptions) {
    // Six spaces put the bare "--" under the long forms of the options that have a letter.
    std::string forms = option.letter == '\0' ? "      --" : std::string("  -") + option.letter;
    if (option.letter != '\0' && !option.name.empty()) forms.append(", --").append(option.name);
    text += Hanging(forms, kOptionTextColumn, option.help);
  }
  return text;
}

std::string StatusLines(SystemFamily family) {
  std::string text;
  for (const ExitStatusFacts& facts : kExitStatuses) {
    // Codes of file operations are left to the closing sentence; 143 is listed on Windows only,
    // 200 and 201 on POSIX only.
    if (facts.kind != StatusKind::kRunEnd || !OccursOnFamily(facts.occurs_on, family)) continue;
    std::string number = std::to_string(facts.status);
    // Right-aligned in five columns: 0 gets four spaces before it, 143 gets two. The number may
    // have at most five characters, since the subtraction is unsigned.
    text += Hanging(std::string(5 - number.size(), ' ') + number, kStatusTextColumn, facts.meaning);
  }
  return text + "Any other is the code of a failed file operation, as the manual lists them.\n";
}

}  // namespace

std::string HelpText() {
  const SystemHelp system = ThisSystemsHelp();
  return "Usage: glimrax [OPTION]... prob datapath\n"
         "  or:  glimrax --help | --version\n"
         "Make the cloaks of the host game's players 2 to 150 fail at random, each\n"
         "with odds of about one in prob, in the game's data folder datapath.\n"
         "\n" +
         OptionLines() +
         "\n"
         "prob is a number from 0 to 32767, in decimal (100) or in hexadecimal after\n"
         "a $ ($64); a cloak fails when two draws from 0 to prob-1 are equal, so 0\n"
         "and 1 make every cloak fail.\n" +
         std::string(system.arguments) +
         "\n"
         "Exit status:\n" +
         StatusLines(system.family) + "\n" + std::string(system.documents);
}

std::string VersionText() {
  return std::string("glimrax ") + kVersion +
         "\n"
         "Copyright (c) 2026 the Glimrax developers\n"
         "License MIT: <https://opensource.org/licenses/MIT>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string MisuseText(std::string_view misuse) {
  return "glimrax: " + std::string(misuse) +
         "\n"
         "Try 'glimrax --help' for more information.\n";
}

}  // namespace glimrax
