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
std::array<std::uint8_t, kChunkSize> g_chunk;

// Feeds the whole file to `verifier`, from `consumed` bytes on, which are
// already in the chunk; false when a read fails or the file turns out
// shorter than its size said.
bool ConsumeFile(int fd, std::uint64_t size, std::uint64_t consumed, StampVerifier& verifier) {
  std::array<std::uint8_t, kChunkSize>& chunk = g_chunk;
  verifier.Consume(std::span(chunk).first(static_cast<std::size_t>(consumed)));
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

IntegrityVerdict CheckProgramFile(const ProgramFile& file) {
  const int fd = file.fd >= 0 ? file.fd : ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return IntegrityVerdict::kUnreadable;
  ssize_t first;
  do {
    first = ::read(fd, g_chunk.data(), g_chunk.size());
  } while (first < 0 && errno == EINTR);
  // A plain file reads whole up to its end: a read that does not fill the
  // chunk has met the end, and the file is all in it.
  if (first >= 0 && static_cast<std::size_t>(first) < g_chunk.size()) {
    ::close(fd);
    return CheckStampedImage(std::span(g_chunk).first(static_cast<std::size_t>(first)));
  }
  struct stat info {};
  bool read_whole = first > 0 && ::fstat(fd, &info) == 0 && info.st_size >= first;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  StampVerifier verifier(size);
  read_whole = read_whole && ConsumeFile(fd, size, static_cast<std::uint64_t>(first), verifier);
  ::close(fd);
  return read_whole ? verifier.Verdict() : IntegrityVerdict::kUnreadable;
}

}  // namespace glimrax
