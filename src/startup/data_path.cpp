#include "startup/data_path.h"

#include "gamefiles/host_files.h"

namespace glimrax {

std::string WithFinalSeparator(std::string_view argument) {
  std::string path(argument);
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::optional<std::string> BuildDataPath(std::string_view argument) {
  std::string path = WithFinalSeparator(argument);
  if (path.size() + LongestHostFileName() > kMaxFileNameLength) return std::nullopt;
  return path;
}

}  // namespace glimrax
