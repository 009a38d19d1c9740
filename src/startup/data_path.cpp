#include "startup/data_path.h"

#include "gamefiles/host_files.h"

namespace glimrax {

std::string WithFinalSeparator(std::string_view argument, PathForm form) {
  std::string path(argument);
  if (form == PathForm::kPosix) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
  }
  // A bare drive ("C:") gets its separator too, and so names the drive's
  // root, not the drive's current folder.
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
  return path;
}

std::size_t NameLength(std::string_view path, PathForm form) {
  if (form == PathForm::kPosix) return path.size();
  std::size_t units = 0;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    // A character's first byte counts, its continuation bytes (10xxxxxx) do
    // not; the first byte of four (11110xxx) starts a surrogate pair.
    if ((byte & 0xC0) != 0x80) ++units;
    if ((byte & 0xF8) == 0xF0) ++units;
  }
  return units;
}

std::optional<std::string> BuildDataPath(std::string_view argument, PathForm form) {
  std::string path = WithFinalSeparator(argument, form);
  if (NameLength(path, form) + LongestHostFileName() > kMaxFileNameLength) return std::nullopt;
  return path;
}

}  // namespace glimrax
