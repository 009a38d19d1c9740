// The running program's own file, for the integrity self-check. This is the
// one file the program opens that is not a host file: it is opened read-only
// and never written. Where the file is and how it is read are the system's.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>

namespace glimrax {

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

// The running program's file, wherever it was started from, opened for
// reading; `fd` is -1 where it cannot be opened, and the check opens it by
// its path then.
ProgramFile OpenRunningProgramFile();

// Shows `look` the whole of the program file at once, mapped into memory:
// only the pages that `look` touches are read, and they count towards no
// buffer of the program's own; the file is closed after. False, without a
// look, when the file cannot be opened, is no plain file or cannot be
// mapped.
bool ViewProgramFile(const ProgramFile& file,
                     const std::function<void(std::span<const std::uint8_t>)>& look);

}  // namespace glimrax
