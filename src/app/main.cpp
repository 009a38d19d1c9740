// The program's entry point: sets up the console and the real file system,
// runs the program, and alone ends the process.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/help_and_version.h"
#include "app/program_file.h"
#include "app/run_driver.h"
#include "app/system_random_source.h"
#include "console/keyboard_break.h"
#include "console/plain_screen.h"
#include "console/terminal_screen.h"
#include "console/terminal_session.h"
#include "console/write_all.h"
#include "gamefiles/dry_run_file_system.h"
#include "gamefiles/posix_file_system.h"

namespace {

[[noreturn]] void EndRunOnKeyboardBreak() {
  glimrax::RestoreTerminal();
  ::_exit(glimrax::kExitKeyboardBreak);
}

std::unique_ptr<glimrax::TextScreen> MakeScreen(const glimrax::ConsoleDevice& device) {
  if (device.is_terminal) {
    return std::make_unique<glimrax::TerminalScreen>(device.fd, device.columns);
  }
  return std::make_unique<glimrax::PlainScreen>(device.fd);
}

// Started with a standard stream closed, the program would give its number
// to the next file it opens, a data file among them, and then write console
// text or the error line into that file. /dev/null takes the free numbers,
// or where it cannot be opened (a /dev without devices), the root folder
// opened for reading, which no write reaches. Where neither opens, the run
// cannot keep its files apart from its streams and does not start.
bool OccupyClosedStandardStreams() {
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

// Help, the version or a misused option: written, and no run starts.
int ShowInformation(const glimrax::CommandLine& command_line) {
  using Request = glimrax::CommandLine::Request;
  if (command_line.request == Request::kMisused) {
    static_cast<void>(
        glimrax::WriteInformation(STDERR_FILENO, glimrax::MisuseText(command_line.misuse)));
    return glimrax::kExitRefused;
  }
  const std::string text =
      command_line.request == Request::kHelp ? glimrax::HelpText() : glimrax::VersionText();
  return glimrax::WriteInformation(STDOUT_FILENO, text) ? glimrax::kExitSuccess
                                                        : glimrax::kExitRefused;
}

}  // namespace

int main(int argc, char** argv) {
  if (!OccupyClosedStandardStreams()) return glimrax::kExitRefused;
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const glimrax::CommandLine command_line = glimrax::ReadCommandLine(arguments);
  if (command_line.request != glimrax::CommandLine::Request::kRun) {
    return ShowInformation(command_line);
  }
  // A write past the operator's file-size limit must fail like one on a full
  // disk (EFBIG, code 101), not kill the run in the middle of a record.
  ::signal(SIGXFSZ, SIG_IGN);
  glimrax::InstallKeyboardBreak();
  const glimrax::ConsoleDevice device = glimrax::OpenConsoleDevice();
  const std::unique_ptr<glimrax::TextScreen> screen = MakeScreen(device);
  glimrax::Console console(*screen, glimrax::KeyboardBreakFlag(), EndRunOnKeyboardBreak);
  glimrax::PosixFileSystem real_files;
  glimrax::DryRunFileSystem dry_run_files(real_files);
  glimrax::SystemClock clock;
  glimrax::SystemRandomSource system_random;
  const glimrax::RunOptions& options = command_line.options;
  // A dry run reads the real files through the layer that keeps its changes.
  glimrax::FileSystem* files = &real_files;
  if (options.dry_run) files = &dry_run_files;
  glimrax::RunEnvironment environment{*files, clock, console, glimrax::kRunningProgramPath,
                                      options.independent_draws ? &system_random : nullptr};

  const glimrax::RunOutcome outcome = glimrax::RunGlimrax(command_line.operands, environment);
  if (options.dry_run) console.ConsoleWriteLine(glimrax::kDryRunClosingLine);
  console.Flush();
  // The error line stands outside the console: when standard output is the
  // terminal too, it shows in the terminal's own colours.
  glimrax::RestoreTerminal();
  if (outcome.failure()) {
    glimrax::WriteAll(STDOUT_FILENO, glimrax::RuntimeErrorLine(*outcome.failure()));
  }
  return outcome.exit_status();
}
