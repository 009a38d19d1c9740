// The data directory: every host file's name is the directory followed
// directly by the file's own name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace glimrax {

// The longest name handed to the file system, as the host game's tools have it.
inline constexpr std::size_t kMaxFileNameLength = 79;

// `argument` with a "/" appended when it does not end in one.
std::string WithFinalSeparator(std::string_view argument);

// `argument` with a "/" appended when it does not end in one; nothing when
// some host file's name would grow past kMaxFileNameLength. A name is never
// shortened to fit, so a shortened name can never be opened instead.
std::optional<std::string> BuildDataPath(std::string_view argument);

}  // namespace glimrax
