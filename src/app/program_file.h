// Reading the running program's own file for the integrity self-check. This
// is the one file the program opens that is not a host file: it is opened
// read-only and never written.
#pragma once

#include <string>

#include "app/integrity_stamp.h"

namespace glimrax {

// The path through which the running program's own file is read, wherever
// it was started from.
inline constexpr char kRunningProgramPath[] = "/proc/self/exe";

// Checks the stamp of the file at `path`, reading it in pieces of a fixed
// size, so that the check needs the same room whatever the file's size.
IntegrityVerdict CheckProgramFile(const std::string& path);

}  // namespace glimrax
