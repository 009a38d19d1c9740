// The start's steps that are POSIX's own: the standard streams kept apart
// from the files, SIGPIPE and SIGXFSZ ignored, and the system's parts.
#include "system/start_up.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>

#include "platform/posix/clock.h"
#include "platform/posix/file_system.h"
#include "platform/posix/process_identity.h"
#include "platform/posix/random_source.h"

namespace glimrax {
namespace {

// /dev/null takes the free numbers, or where it cannot be opened (a /dev
// without devices), the root folder opened for reading, which no write
// reaches. Where neither opens, the run cannot keep its files apart from
// its streams.
bool OccupyClosedStandardStreams() {
  // One call tells whether any of the three is closed: it comes back marked
  // invalid. Usually none is, and nothing more is needed.
  std::array<pollfd, 3> streams{
      {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}}};
  if (::poll(streams.data(), streams.size(), 0) >= 0 &&
      std::none_of(streams.begin(), streams.end(),
                   [](const pollfd& stream) { return (stream.revents & POLLNVAL) != 0; })) {
    return true;
  }
  for (;;) {
    int fd = ::open("/dev/null", O_RDWR);
    if (fd < 0) fd = ::open("/", O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
      for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (::fcntl(stream, F_GETFD) < 0) return false;
      }
      return true;
    }
    if (fd > STDERR_FILENO) {
      ::close(fd);
      return true;
    }
  }
}

}  // namespace

// The program's file got the lowest free number: a number above 2 tells
// without a call of its own that no standard stream is closed.
bool HoldStandardStreams(ProgramFile& program_file) {
  if (program_file.fd > STDERR_FILENO) return true;
  if (program_file.fd >= 0) {
    ::close(program_file.fd);
    program_file.fd = -1;
  }
  return OccupyClosedStandardStreams();
}

void LetWritesToAGoneReaderFail() { ::signal(SIGPIPE, SIG_IGN); }

// EFBIG, in place of SIGXFSZ.
void LetWritesPastTheSizeLimitFail() { ::signal(SIGXFSZ, SIG_IGN); }

SystemParts MakeSystemParts() {
  return SystemParts{std::make_unique<PosixFileSystem>(), std::make_unique<PosixClock>(),
                     std::make_unique<PosixProcessIdentity>(),
                     std::make_unique<PosixRandomSource>()};
}

}  // namespace glimrax
