#include "app/program_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace glimrax {

std::optional<std::vector<std::uint8_t>> ReadProgramFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  constexpr std::size_t kChunk = 1 << 16;
  bool failed = false;
  for (;;) {
    const std::size_t used = bytes.size();
    bytes.resize(used + kChunk);
    const ssize_t got = ::read(fd, bytes.data() + used, kChunk);
    if (got < 0 && errno == EINTR) {
      bytes.resize(used);
      continue;
    }
    if (got <= 0) {
      bytes.resize(used);
      failed = got < 0;
      break;
    }
    bytes.resize(used + static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (failed) return std::nullopt;
  return bytes;
}

}  // namespace glimrax
