// The system's errors, as each system names them: the one place that turns
// one into the program's status and into the words that explain it, so that
// the same condition gives the same status on every system.
#pragma once

#include <optional>
#include <string>

namespace glimrax {

// The code of the host game's platform for the condition behind
// `system_error` (a file or path not found, too many open files, access
// denied, a full or write-protected disk, the disk device's own failures),
// or nothing for a condition that platform does not name. The table is the
// system's own.
std::optional<int> HostCodeOfSystemError(int system_error);

// The same for an errno number, on every system (gamefiles/errno_codes.cpp).
std::optional<int> HostCodeOfErrno(int system_error);

// The system's own words for `system_error`.
std::string SystemErrorText(int system_error);

// Whether `system_error` says that another program holds the file open and
// shares it with no one (a condition of Windows; never on POSIX).
bool IsSharingViolation(int system_error);

}  // namespace glimrax
