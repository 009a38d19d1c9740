// The built program started as a process that a test keeps hold of: to kill
// it at a chosen moment, or to hand it standard streams of its own choosing
// (a pipe with no reader, say). Like RunProgram, it starts in a new session
// with no controlling terminal and reads nothing from standard input.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace glimrax::testing {

// Starts `program` with `arguments`, its standard output and standard error
// on `output_fd` and `error_fd` (-1 for /dev/null), and no other open file.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                   int output_fd = -1, int error_fd = -1);

struct ProcessEnd {
  int exit_status = -1;  // -1 when a signal ended it
  int signal = 0;
};

ProcessEnd WaitForProgram(pid_t process);

}  // namespace glimrax::testing
