// The program's entry point on Windows: takes the arguments as UTF-16, sets
// up the console and the real file system, runs the program, and alone ends
// the process.
#include <io.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/ending_signals.h"
#include "console/keyboard_break.h"
#include "console/plain_screen.h"
#include "console/terminal_session.h"
#include "console/write_all.h"
#include "gamefiles/dry_run_file_system.h"
#include "platform/windows/system_clock.h"
#include "platform/windows/system_random_source.h"
#include "platform/windows/utf16.h"
#include "platform/windows/windows_console_screen.h"
#include "platform/windows/windows_file_system.h"
#include "platform/windows/windows_process_identity.h"
#include "run/out_of_memory.h"
#include "run/run_driver.h"
#include "selfcheck/program_file.h"
#include "startup/command_line.h"
#include "startup/help_and_version.h"

namespace {

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

[[noreturn]] void EndRunOnKeyboardBreak() {
  glimrax::RestoreTerminal();
  std::_Exit(glimrax::kExitKeyboardBreak);
}

std::unique_ptr<glimrax::TextScreen> MakeScreen(const glimrax::ConsoleDevice& device) {
  if (device.is_terminal) {
    return std::make_unique<glimrax::WindowsConsoleScreen>(
        reinterpret_cast<void*>(::_get_osfhandle(device.fd)), device.columns, device.sequences);
  }
  auto plain = std::make_unique<glimrax::PlainScreen>(device.fd);
  plain->KeepForSuddenEnd();
  return plain;
}

// Help, the version or a misused option: written, and no run starts.
int ShowInformation(const glimrax::CommandLine& command_line) {
  using Request = glimrax::CommandLine::Request;
  if (command_line.request == Request::kMisused) {
    static_cast<void>(
        glimrax::WriteInformation(kStandardError, glimrax::MisuseText(command_line.misuse)));
    return glimrax::kExitRefused;
  }
  const std::string text =
      command_line.request == Request::kHelp ? glimrax::HelpText() : glimrax::VersionText();
  return glimrax::WriteInformation(kStandardOutput, text) ? glimrax::kExitSuccess
                                                          : glimrax::kExitRefused;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int index = 1; index < argc; ++index)
    arguments.push_back(glimrax::Utf8FromWide(argv[index]));
  const glimrax::CommandLine command_line = glimrax::ReadCommandLine(arguments);
  if (command_line.request != glimrax::CommandLine::Request::kRun) {
    return ShowInformation(command_line);
  }
  glimrax::InstallKeyboardBreak();
  const glimrax::ConsoleDevice device = glimrax::OpenConsoleDevice();
  const std::unique_ptr<glimrax::TextScreen> screen = MakeScreen(device);
  glimrax::InstallEndingSignals();
  glimrax::EndRunWhenMemoryRunsOut();
  glimrax::Console console(*screen, glimrax::KeyboardBreakFlag(), EndRunOnKeyboardBreak,
                           glimrax::EndingSignalFlag(), glimrax::EndBySignal);
  glimrax::WindowsFileSystem real_files;
  glimrax::DryRunFileSystem dry_run_files(real_files);
  glimrax::SystemClock clock;
  glimrax::WindowsProcessIdentity identity;
  glimrax::SystemRandomSource system_random;
  const glimrax::RunOptions& options = command_line.options;
  // A dry run reads the real files through the layer that keeps its changes.
  glimrax::FileSystem* files = &real_files;
  if (options.dry_run) files = &dry_run_files;
  glimrax::RunEnvironment environment{
      *files,   clock,
      console,  glimrax::OpenRunningProgramFile(),
      identity, options.independent_draws ? &system_random : nullptr};

  const glimrax::RunOutcome outcome = glimrax::RunGlimrax(command_line.operands, environment);
  if (options.dry_run) console.ConsoleWriteLine(glimrax::kDryRunClosingLine);
  console.Flush();
  glimrax::RestoreTerminal();
  if (outcome.failure()) {
    glimrax::WriteAll(kStandardOutput, glimrax::RuntimeErrorLine(*outcome.failure()));
  }
  // An ending event that came after the pass's last player ends the run
  // too, now that all of it is written.
  if (const int signal_number = *glimrax::EndingSignalFlag(); signal_number != 0) {
    glimrax::EndBySignal(signal_number);
  }
  return outcome.exit_status();
}
