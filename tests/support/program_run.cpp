/*
 * Runs a program to its end with its output caught in files, and supplies the temporary folders
 * and whole-file reads and writes that tests need around it. RunProgram sends both output streams
 * to unlinked temporary files and reads them once the child has ended. Files rather than pipes
 * mean that a child with much output does not block while the parent waits.
 */
#include "program_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace glimrax::testing {
namespace {

// The child shares the file offset and leaves it behind its output, so reading first goes back to
// the start.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ::lseek(fd, 0, SEEK_SET);
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(got));
  return text;
}

// The name is removed at once; the file lives on until its last descriptor is closed, so nothing
// is left in /tmp.
int TemporaryFile() {
  char name[] = "/tmp/glimrax-output-XXXXXX";
  const int fd = ::mkstemp(name);
  ::unlink(name);
  return fd;
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      int as_user) {
  std::vector<std::string> words;
  // For another user setpriv changes the ids and then becomes the program, so the status is still
  // the program's own. 0 keeps the test's user.
  if (as_user != 0) {
    const std::string id = std::to_string(as_user);
    words = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"};
  }
  words.push_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // `argv` points into `words`, which must not change from here on.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const int out = TemporaryFile();
  const int err = TemporaryFile();
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    const int nothing = ::open("/dev/null", O_RDONLY);
    ::dup2(nothing, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ProgramRun run;
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.standard_output = ReadAll(out);
  run.standard_error = ReadAll(err);
  ::close(out);
  ::close(err);
  return run;
}

TemporaryFolder::TemporaryFolder(Storage storage) {
  // Falls back to /tmp when /dev/shm cannot be written.
  const bool in_memory = storage == Storage::kMemory && ::access("/dev/shm", W_OK | X_OK) == 0;
  std::string name = in_memory ? "/dev/shm/glimrax-test-XXXXXX" : "/tmp/glimrax-test-XXXXXX";
  path_ = ::mkdtemp(name.data());
}

TemporaryFolder::~TemporaryFolder() {
  // With an error code remove_all reports a failed removal without throwing, which in a destructor
  // would end the test process.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened gives no bytes, the same as an empty one.
std::vector<unsigned char> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace glimrax::testing
