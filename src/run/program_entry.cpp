#include "run/program_entry.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "console/console.h"
#include "console/ending_signals.h"
#include "console/keyboard_break.h"
#include "console/terminal_session.h"
#include "console/write_all.h"
#include "draws/system_random_source.h"
#include "gamefiles/dry_run_file_system.h"
#include "run/out_of_memory.h"
#include "run/run_driver.h"
#include "run/run_environment.h"
#include "run/run_outcome.h"
#include "startup/help_and_version.h"

namespace glimrax {
namespace {

[[noreturn]] void EndRunOnKeyboardBreak() {
  RestoreTerminal();
  std::_Exit(kExitKeyboardBreak);
}

}  // namespace

int ShowInformation(const CommandLine& command_line) {
  using Request = CommandLine::Request;
  if (command_line.request == Request::kMisused) {
    static_cast<void>(WriteInformation(kStandardError, MisuseText(command_line.misuse)));
    return kExitRefused;
  }
  const std::string text = command_line.request == Request::kHelp ? HelpText() : VersionText();
  return WriteInformation(kStandardOutput, text) ? kExitSuccess : kExitRefused;
}

int RunProgram(const CommandLine& command_line, TextScreen& screen, FileSystem& real_files,
               Clock& clock, ProcessIdentity& identity, ProgramFile program_file) {
  // Once the terminal's settings and the console's held text are known.
  InstallEndingSignals();
  EndRunWhenMemoryRunsOut();
  Console console(screen, KeyboardBreakFlag(), EndRunOnKeyboardBreak, EndingSignalFlag(),
                  EndBySignal);
  DryRunFileSystem dry_run_files(real_files);
  SystemRandomSource system_random;
  const RunOptions& options = command_line.options;
  // A dry run reads the real files through the layer that keeps its changes.
  FileSystem* files = &real_files;
  if (options.dry_run) files = &dry_run_files;
  RunEnvironment environment{*files,   clock,
                             console,  std::move(program_file),
                             identity, options.independent_draws ? &system_random : nullptr};

  const RunOutcome outcome = RunGlimrax(command_line.operands, environment);
  if (options.dry_run) console.ConsoleWriteLine(kDryRunClosingLine);
  console.Flush();
  // The error line stands outside the console: when standard output is the
  // terminal too, it shows in the terminal's own colours.
  RestoreTerminal();
  if (outcome.failure()) WriteAll(kStandardOutput, RuntimeErrorLine(*outcome.failure()));
  // An ending signal that came after the pass's last player, or that comes
  // from now on, ends the run too, now that all of it is written.
  ActOnEndingSignalsAtOnce();
  return outcome.exit_status();
}

}  // namespace glimrax
