// The program's entry point on Windows: the arguments taken as UTF-16,
// whatever the code page, to the one start of every system, whose status
// ends the process.
#include <string>
#include <vector>

#include "platform/windows/utf16.h"
#include "run/program_entry.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int index = 1; index < argc; ++index) {
    arguments.push_back(glimrax::Utf8FromWide(argv[index]));
  }
  return glimrax::StartProgram(arguments);
}
