// Prints the program's own tables, which the documents' test holds the
// documents to: one line per exit status, option and host file.
//   status <number> <run-end|file-operation> <every|posix|windows>
//   option <letter or -> <long name or ->
//   file <name>
#include <iostream>

#include "gamefiles/host_files.h"
#include "startup/command_line.h"
#include "system/exit_statuses.h"

namespace {

const char* KindWord(glimrax::StatusKind kind) {
  return kind == glimrax::StatusKind::kRunEnd ? "run-end" : "file-operation";
}

const char* SystemsWord(glimrax::OccursOn occurs_on) {
  switch (occurs_on) {
    case glimrax::OccursOn::kEverySystem:
      return "every";
    case glimrax::OccursOn::kPosixOnly:
      return "posix";
    case glimrax::OccursOn::kWindowsOnly:
      return "windows";
  }
  return "?";
}

}  // namespace

int main() {
  for (const glimrax::ExitStatusFacts& facts : glimrax::kExitStatuses) {
    std::cout << "status " << facts.status << ' ' << KindWord(facts.kind) << ' '
              << SystemsWord(facts.occurs_on) << '\n';
  }
  for (const glimrax::OptionFacts& option : glimrax::kOptions) {
    std::cout << "option " << (option.letter == '\0' ? '-' : option.letter) << ' '
              << (option.name.empty() ? "-" : option.name) << '\n';
  }
  for (const glimrax::HostFileFacts& facts : glimrax::kHostFiles) {
    std::cout << "file " << facts.name << '\n';
  }
  return std::cout.flush() ? 0 : 1;
}
