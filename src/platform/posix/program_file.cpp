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

// The verdict on the file open as `fd`, mapped whole for the check.
IntegrityVerdict CheckOpenFile(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
    return IntegrityVerdict::kUnreadable;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size == 0) return CheckStampedImage({});
  // The running program's file cannot shrink under the mapping: the system
  // refuses to write to a file that a process runs (ETXTBSY).
  void* const mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) return IntegrityVerdict::kUnreadable;
  const IntegrityVerdict verdict =
      CheckStampedImage(std::span(static_cast<const std::uint8_t*>(mapped), size));
  ::munmap(mapped, size);
  return verdict;
}

}  // namespace

ProgramFile OpenRunningProgramFile() {
  return ProgramFile(kRunningProgramPath, ::open(kRunningProgramPath, O_RDONLY | O_CLOEXEC));
}

IntegrityVerdict CheckProgramFile(const ProgramFile& file) {
  const int fd = file.fd >= 0 ? file.fd : ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return IntegrityVerdict::kUnreadable;
  const IntegrityVerdict verdict = CheckOpenFile(fd);
  ::close(fd);
  return verdict;
}

}  // namespace glimrax
