// The built program started as a process that a test keeps hold of: to kill
// it at a chosen moment, or to hand it standard streams of its own choosing
// (a pipe with no reader, say, or none at all). Like RunProgram, it starts in
// a new session with no controlling terminal.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace glimrax::testing {

// What the program's standard streams are: open files of the test, or
// kNullDevice for /dev/null, or kClosedStream for none at all.
inline constexpr int kNullDevice = -1;
inline constexpr int kClosedStream = -2;
struct StandardStreams {
  int input = kNullDevice;
  int output = kNullDevice;
  int error = kNullDevice;
};

// Starts `program` with `arguments` on `streams`, with no other open file.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                   StandardStreams streams = {});

struct ProcessEnd {
  int exit_status = -1;  // -1 when a signal ended it
  int signal = 0;
};

ProcessEnd WaitForProgram(pid_t process);

}  // namespace glimrax::testing
