// The program's entry point on Windows: takes the arguments as UTF-16, sets
// up the console and the real file system, runs the program, and alone ends
// the process.
#include <io.h>

#include <memory>
#include <string>
#include <vector>

#include "console/plain_screen.h"
#include "platform/windows/clock.h"
#include "platform/windows/console_screen.h"
#include "platform/windows/file_system.h"
#include "platform/windows/process_identity.h"
#include "platform/windows/utf16.h"
#include "run/program_entry.h"
#include "startup/command_line.h"
#include "system/console_device.h"
#include "system/keyboard_break.h"
#include "system/program_file.h"

namespace {

std::unique_ptr<glimrax::TextScreen> MakeScreen(const glimrax::ConsoleDevice& device) {
  if (device.is_terminal) {
    return std::make_unique<glimrax::WindowsConsoleScreen>(
        reinterpret_cast<void*>(::_get_osfhandle(device.fd)), device.columns, device.sequences);
  }
  auto plain = std::make_unique<glimrax::PlainScreen>(device.fd);
  plain->KeepForSuddenEnd();
  return plain;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int index = 1; index < argc; ++index)
    arguments.push_back(glimrax::Utf8FromWide(argv[index]));
  const glimrax::CommandLine command_line = glimrax::ReadCommandLine(arguments);
  if (command_line.request != glimrax::CommandLine::Request::kRun) {
    return glimrax::ShowInformation(command_line);
  }
  glimrax::InstallKeyboardBreak();
  const glimrax::ConsoleDevice device = glimrax::OpenConsoleDevice();
  const std::unique_ptr<glimrax::TextScreen> screen = MakeScreen(device);
  glimrax::WindowsFileSystem real_files;
  glimrax::WindowsClock clock;
  glimrax::WindowsProcessIdentity identity;
  return glimrax::RunProgram(command_line, *screen, real_files, clock, identity,
                             glimrax::OpenRunningProgramFile());
}
