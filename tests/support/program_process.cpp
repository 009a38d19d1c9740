#include "program_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace glimrax::testing {

pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                   StandardStreams streams) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    // As a shell starts a program, whatever the test runner ignores.
    ::signal(SIGPIPE, SIG_DFL);
    const int nothing = ::open("/dev/null", O_RDWR);
    const int wanted[] = {streams.input, streams.output, streams.error};
    for (int stream = 0; stream < 3; ++stream) {
      if (wanted[stream] != kClosedStream) {
        ::dup2(wanted[stream] == kNullDevice ? nothing : wanted[stream], stream);
      }
    }
    // The test's own files are none of the program's business, and would
    // take handles that a limit on their number is meant to leave free.
    ::close_range(3, ~0U, 0);
    for (int stream = 0; stream < 3; ++stream) {
      if (wanted[stream] == kClosedStream) ::close(stream);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return child;
}

ProcessEnd WaitForProgram(pid_t process) {
  int status = 0;
  while (::waitpid(process, &status, 0) < 0 && errno == EINTR) {
  }
  ProcessEnd end;
  if (WIFEXITED(status)) end.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

}  // namespace glimrax::testing
