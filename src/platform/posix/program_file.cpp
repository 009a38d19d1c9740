#include "system/program_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <span>

namespace glimrax {
namespace {

// The path through which the running program's own file is read, wherever
// it was started from.
constexpr char kRunningProgramPath[] = "/proc/self/exe";

// Shows `look` the file open as `fd`, mapped whole.
bool ViewOpenFile(int fd, const std::function<void(std::span<const std::uint8_t>)>& look) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return false;
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size == 0) {
    look({});
    return true;
  }
  // The running program's file cannot shrink under the mapping: the system
  // refuses to write to a file that a process runs (ETXTBSY).
  void* const mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) return false;
  look(std::span(static_cast<const std::uint8_t*>(mapped), size));
  ::munmap(mapped, size);
  return true;
}

}  // namespace

ProgramFile OpenRunningProgramFile() {
  return ProgramFile(kRunningProgramPath, ::open(kRunningProgramPath, O_RDONLY | O_CLOEXEC));
}

bool ViewProgramFile(const ProgramFile& file,
                     const std::function<void(std::span<const std::uint8_t>)>& look) {
  const int fd = file.fd >= 0 ? file.fd : ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool seen = ViewOpenFile(fd, look);
  ::close(fd);
  return seen;
}

}  // namespace glimrax
