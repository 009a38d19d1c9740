// Whole runs of the program inside the test process, on host files in a
// MemoryFileSystem, with a fixed clock and a recorded console.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "fixed_clock.h"
#include "host_files.h"
#include "memory_file_system.h"
#include "recording_screen.h"
#include "run/run_outcome.h"
#include "system/process_identity.h"
#include "system/random_source.h"

namespace glimrax::testing {

inline constexpr char kDataPath[] = "data/";

// Odds of 0 on kDataPath: every cloaked player's cloak fails.
inline const std::vector<std::string> kEveryCloakFails = {"0", kDataPath};

struct InProcessRun {
  RunOutcome outcome = RunOutcome::Refused();  // until the run has given its own
  std::string console_text;                    // character codes as written, line ends as CR LF
  std::vector<TextAttribute> glyph_attributes;
};

// Puts `data` into `files` as the three record files of kDataPath.
void PutHostData(MemoryFileSystem& files, const HostData& data);

// Runs the program with `arguments` against `files` and `clock`, and with
// `independent_draws` for the draws when it is given. The run's integrity
// self-check reads a small stamped file made for the purpose. It runs as
// user 1000, which owns the folder that `files` show by default.
InProcessRun RunInProcess(const std::vector<std::string>& arguments, FileSystem& files,
                          FixedClock& clock, RandomSource* independent_draws = nullptr);

// The same run with its process's identity in the caller's hands.
InProcessRun RunInProcess(const std::vector<std::string>& arguments, FileSystem& files,
                          FixedClock& clock, ProcessIdentity& identity);

// The same run on a console that the caller sets up, for a rendering of the
// console text other than the recorded one.
RunOutcome RunInProcess(const std::vector<std::string>& arguments, FileSystem& files,
                        FixedClock& clock, Console& console);
RunOutcome RunInProcess(const std::vector<std::string>& arguments, FileSystem& files,
                        FixedClock& clock, Console& console, ProcessIdentity& identity,
                        RandomSource* independent_draws = nullptr);
inline std::string PlayersName() { return std::string(kDataPath) + "twdata.dat"; }
inline std::string ShipsName() { return std::string(kDataPath) + "ShipFile.dat"; }
inline std::string MessagesName() { return std::string(kDataPath) + "twsmf.dat"; }
inline std::string LogName() { return std::string(kDataPath) + "twopeng.dat"; }

// The files of a data folder by full name; a file that does not exist is
// absent.
using FileSet = std::map<std::string, Bytes>;

// The four host files of kDataPath in `files`, as they are now.
FileSet Snapshot(const MemoryFileSystem& files);

// Puts every file of `set` into `files`.
void PutFiles(MemoryFileSystem& files, const FileSet& set);

}  // namespace glimrax::testing
