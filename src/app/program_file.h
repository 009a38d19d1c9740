// Reading the running program's own file for the integrity self-check. This
// is the one file the program opens that is not a host file: it is opened
// read-only and never written.
#pragma once

#include <string>
#include <utility>

#include "app/integrity_stamp.h"

namespace glimrax {

// The path through which the running program's own file is read, wherever
// it was started from.
inline constexpr char kRunningProgramPath[] = "/proc/self/exe";

// The program's file: its path, and the file opened already for reading when
// `fd` is not -1, which the check then reads and closes.
struct ProgramFile {
  // A path alone converts, as tests give one.
  // cppcheck-suppress noExplicitConstructor
  ProgramFile(std::string file_path, int open_fd = -1)  // NOLINT(google-explicit-constructor)
      : path(std::move(file_path)), fd(open_fd) {}

  std::string path;
  int fd;
};

// Checks the stamp of the program file, in one read where it fits the room
// kept for that, else in pieces of that size.
IntegrityVerdict CheckProgramFile(const ProgramFile& file);

}  // namespace glimrax
