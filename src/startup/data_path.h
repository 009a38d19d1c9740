// The data directory: every host file's name is the directory followed
// directly by the file's own name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "system/path_form.h"

namespace glimrax {

// The longest name handed to the file system, as the host game's tools have it.
inline constexpr std::size_t kMaxFileNameLength = 79;

// `argument` with the form's final separator appended when it does not end
// in one.
std::string WithFinalSeparator(std::string_view argument, PathForm form = NativePathForm());

// The length of the name `path` as the system of `form` counts it against
// kMaxFileNameLength: its bytes on POSIX; on Windows its UTF-16 units, one
// for each character of the UTF-8 text and two for one beyond U+FFFF (the
// program's names on Windows are UTF-8 made from the system's UTF-16).
std::size_t NameLength(std::string_view path, PathForm form = NativePathForm());

// `argument` with its final separator (WithFinalSeparator); nothing when
// some host file's name would grow past kMaxFileNameLength. A name is never
// shortened to fit, so a shortened name can never be opened instead.
std::optional<std::string> BuildDataPath(std::string_view argument,
                                         PathForm form = NativePathForm());

}  // namespace glimrax
