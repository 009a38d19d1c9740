// The program's entry point: sets up the console and the real file system,
// runs the program, and alone ends the process.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/plain_screen.h"
#include "console/terminal_screen.h"
#include "platform/posix/clock.h"
#include "platform/posix/file_system.h"
#include "platform/posix/process_identity.h"
#include "run/program_entry.h"
#include "run/run_outcome.h"
#include "startup/command_line.h"
#include "system/console_device.h"
#include "system/keyboard_break.h"
#include "system/program_file.h"

namespace {

std::unique_ptr<glimrax::TextScreen> MakeScreen(const glimrax::ConsoleDevice& device) {
  if (device.is_terminal) {
    return std::make_unique<glimrax::TerminalScreen>(
        device.fd, device.columns, glimrax::TerminalStyle{device.sequences, device.utf8});
  }
  auto plain = std::make_unique<glimrax::PlainScreen>(device.fd);
  plain->KeepForSuddenEnd();
  return plain;
}

// Started with a standard stream closed, the program would give its number
// to the next file it opens, a data file among them, and then write console
// text or the error line into that file. /dev/null takes the free numbers,
// or where it cannot be opened (a /dev without devices), the root folder
// opened for reading, which no write reaches. Where neither opens, the run
// cannot keep its files apart from its streams and does not start.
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

int main(int argc, char** argv) {
  // The program's file, which the self-check reads, is the run's first open:
  // it gets the lowest free number, so a number above 2 tells without a call
  // of its own that no standard stream is closed.
  glimrax::ProgramFile program_file = glimrax::OpenRunningProgramFile();
  if (program_file.fd >= 0 && program_file.fd <= STDERR_FILENO) {
    ::close(program_file.fd);
    program_file.fd = -1;
  }
  if (program_file.fd < 0 && !OccupyClosedStandardStreams()) return glimrax::kExitRefused;
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const glimrax::CommandLine command_line = glimrax::ReadCommandLine(arguments);
  if (command_line.request != glimrax::CommandLine::Request::kRun) {
    // Text into a pipe whose reader has gone is text that cannot be written,
    // as on a full disk: status 1, not the end by a signal.
    ::signal(SIGPIPE, SIG_IGN);
    return glimrax::ShowInformation(command_line);
  }
  // A write past the operator's file-size limit must fail like one on a full
  // disk (EFBIG, code 101), not kill the run in the middle of a record.
  ::signal(SIGXFSZ, SIG_IGN);
  glimrax::InstallKeyboardBreak();
  const glimrax::ConsoleDevice device = glimrax::OpenConsoleDevice();
  const std::unique_ptr<glimrax::TextScreen> screen = MakeScreen(device);
  glimrax::PosixFileSystem real_files{};
  glimrax::PosixClock clock;
  glimrax::PosixProcessIdentity identity;
  return glimrax::RunProgram(command_line, *screen, real_files, clock, identity,
                             std::move(program_file));
}
