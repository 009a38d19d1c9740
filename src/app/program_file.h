// Reading the running program's own file for the integrity self-check. This
// is the one file the program opens that is not a host file: it is opened
// read-only and never written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimrax {

// The path through which the running program's own file is read, wherever
// it was started from.
inline constexpr char kRunningProgramPath[] = "/proc/self/exe";

// The whole file at `path`, or nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadProgramFile(const std::string& path);

}  // namespace glimrax
