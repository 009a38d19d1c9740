// Running the built program as operators do, as a separate process, in a new
// session with no controlling terminal (so its console text comes on standard
// error) and with no standard input.
#pragma once

#include <string>
#include <vector>

namespace glimrax::testing {

// What a run's console shows as plain text up to the empty line after the
// self-check.
inline const std::string kPlainBanner =
    "\n\n\nGlimrax v1.01 - by the Glimrax developers\n"
    "Random cloak failures for the players of the host game\n\n"
    "Integrity check: program file intact.\n\n";

struct ProgramRun {
  int exit_status = -1;  // -1 when a signal ended it
  int signal = 0;
  std::string standard_output;
  std::string standard_error;
};

// The last `count` lines of `text`, each ended by "\n"; all of it when it
// has no more.
inline std::string LastLines(const std::string& text, int count) {
  std::size_t start = text.size();
  for (int line = 0; line <= count; ++line) {
    if (start == 0) return text;
    start = text.rfind('\n', start - 1);
    if (start == std::string::npos) return text;
  }
  return text.substr(start + 1);
}

// Runs `program` with `arguments`. `as_user` (a uid other than 0) runs it
// through setpriv without root's power over file permissions.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      int as_user = 0);

// Where a temporary folder lies: on the disk, or in memory (tmpfs, where the
// machine has /dev/shm; else on the disk). A run that fails cloaks waits for
// the disk at each of its syncs, so a test that runs the program hundreds of
// times for what a kill or a signal leaves, which no disk changes, keeps its
// folders in memory.
enum class Storage { kDisk, kMemory };

// A fresh folder under the system's temporary folder, removed at the end.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(Storage storage = Storage::kDisk);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::vector<unsigned char> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace glimrax::testing
