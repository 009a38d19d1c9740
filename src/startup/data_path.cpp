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

std::optional<std::string> BuildDataPath(std::string_view argument, PathForm form) {
  std::string path = WithFinalSeparator(argument, form);
  if (path.size() + LongestHostFileName() > kMaxFileNameLength) return std::nullopt;
  return path;
}

}  // namespace glimrax
