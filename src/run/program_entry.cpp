#include "run/program_entry.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "console/console.h"
#include "console/plain_screen.h"
#include "console/plain_text.h"
#include "gamefiles/dry_run_file_system.h"
#include "run/out_of_memory.h"
#include "run/run_driver.h"
#include "run/run_environment.h"
#include "run/run_outcome.h"
#include "startup/help_and_version.h"
#include "system/console_device.h"
#include "system/ending_events.h"
#include "system/keyboard_break.h"
#include "system/standard_streams.h"

namespace glimrax {
namespace {

[[noreturn]] void EndRunOnKeyboardBreak() {
  RestoreTerminal();
  std::_Exit(kExitKeyboardBreak);
}

// A terminal gets the system's screen for it; a file or a pipe plain text,
// which a run that ends all of a sudden still writes out.
std::unique_ptr<TextScreen> MakeScreen(const ConsoleDevice& device) {
  if (device.is_terminal) return MakeTerminalScreen(device);
  auto plain = std::make_unique<PlainScreen>(kStandardError);
  plain->KeepForSuddenEnd();
  return plain;
}

}  // namespace

int StartProgram(const std::vector<std::string>& arguments) {
  ProgramFile program_file = OpenRunningProgramFile();
  if (!HoldStandardStreams(program_file)) return kExitRefused;
  LetWritesToAGoneReaderFail();
  const CommandLine command_line = ReadCommandLine(arguments);
  if (command_line.request != CommandLine::Request::kRun) return ShowInformation(command_line);
  LetWritesPastTheSizeLimitFail();
  InstallKeyboardBreak();
  const std::unique_ptr<TextScreen> screen =
      MakeScreen(OpenConsoleDevice(OperatorAsksForPlainText()));
  SystemParts system = MakeSystemParts();
  return RunProgram(command_line, *screen, system, std::move(program_file));
}

int ShowInformation(const CommandLine& command_line) {
  using Request = CommandLine::Request;
  if (command_line.request == Request::kMisused) {
    static_cast<void>(WriteInformation(kStandardError, MisuseText(command_line.misuse)));
    return kExitRefused;
  }
  const std::string text = command_line.request == Request::kHelp ? HelpText() : VersionText();
  return WriteInformation(kStandardOutput, text) ? kExitSuccess : kExitRefused;
}

int RunProgram(const CommandLine& command_line, TextScreen& screen, SystemParts& system,
               ProgramFile program_file) {
  // Once the terminal's settings and the console's held text are known.
  InstallEndingEvents();
  EndRunWhenMemoryRunsOut();
  Console console(screen, KeyboardBreakFlag(), EndRunOnKeyboardBreak, EndingEventFlag(),
                  EndBySignal);
  FileSystem& real_files = *system.files;
  DryRunFileSystem dry_run_files(real_files);
  const RunOptions& options = command_line.options;
  // A dry run reads the real files through the layer that keeps its changes.
  FileSystem* files = &real_files;
  if (options.dry_run) files = &dry_run_files;
  RunEnvironment environment{
      *files,           *system.clock,
      console,          std::move(program_file),
      *system.identity, options.independent_draws ? system.random.get() : nullptr};

  const RunOutcome outcome = RunGlimrax(command_line.operands, environment);
  if (options.dry_run) console.ConsoleWriteLine(kDryRunClosingLine);
  console.Flush();
  // The error line stands outside the console: when standard output is the
  // terminal too, it shows in the terminal's own colours.
  RestoreTerminal();
  if (outcome.failure()) WriteAll(kStandardOutput, RuntimeErrorLine(*outcome.failure()));
  // An ending signal that came after the pass's last player, or that comes
  // from now on, ends the run too, now that all of it is written.
  ActOnEndingEventsAtOnce();
  return outcome.exit_status();
}

}  // namespace glimrax
