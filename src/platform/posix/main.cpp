// The program's entry point on POSIX: the arguments as the system gives
// them, to the one start of every system, whose status ends the process.
#include <string>
#include <vector>

#include "run/program_entry.h"

int main(int argc, char** argv) {
  return glimrax::StartProgram(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
