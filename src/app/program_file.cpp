#include "app/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

namespace glimrax {
namespace {

// Larger than the program file, which then takes one read; only the pages
// that the read fills count towards the run's memory.
constexpr std::size_t kChunkSize = std::size_t{1} << 19;

// Feeds the whole file to `verifier`; false when a read fails or the file
// turns out shorter than its size said.
bool ConsumeFile(int fd, std::uint64_t size, StampVerifier& verifier) {
  static std::array<std::uint8_t, kChunkSize> chunk;
  std::uint64_t consumed = 0;
  while (consumed < size) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    verifier.Consume(std::span(chunk).first(static_cast<std::size_t>(got)));
    consumed += static_cast<std::uint64_t>(got);
  }
  return true;
}

}  // namespace

IntegrityVerdict CheckProgramFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return IntegrityVerdict::kUnreadable;
  struct stat info {};
  bool read_whole = ::fstat(fd, &info) == 0 && info.st_size >= 0;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  StampVerifier verifier(size);
  read_whole = read_whole && ConsumeFile(fd, size, verifier);
  ::close(fd);
  return read_whole ? verifier.Verdict() : IntegrityVerdict::kUnreadable;
}

}  // namespace glimrax
