#include "app/run_driver.h"

#include <cstring>
#include <optional>

#include "app/cloak_failure_pass.h"
#include "app/data_file_names.h"
#include "app/data_path.h"
#include "app/file_exists.h"
#include "app/folder_lock.h"
#include "app/host_record_files.h"
#include "app/prob_argument.h"
#include "app/startup_screen.h"

namespace glimrax {
namespace {

// A usage or data error: its message as one console line in the colours in
// force, and the run goes no further.
RunOutcome RefuseRun(Console& console, std::string_view message) {
  console.ConsoleWriteLine(message);
  return RunOutcome::Refused();
}

// The first record file, in the order of the checks, that is not there.
std::optional<HostFile> FirstMissingRecordFile(FileSystem& files, const HostFileNames& names) {
  for (const HostFile file : InCheckOrder()) {
    if (IsRecordFile(FactsOf(file)) && !FileExists(files, names[file])) return file;
  }
  return std::nullopt;
}

}  // namespace

RunOutcome RunGlimrax(const std::vector<std::string>& arguments, RunEnvironment& environment) {
  Console& console = environment.console;
  ShowBanner(console);
  if (!CheckOwnIntegrity(console, environment.program_file)) return RunOutcome::Refused();
  console.ConsoleWriteLine("");

  // An empty data directory argument would name the root directory.
  if (arguments.size() < 2 || arguments[1].empty()) {
    return RefuseRun(console, "Calling Syntax: GLIMRAX prob datapath");
  }
  const std::optional<std::int16_t> prob = ParseProb(arguments[0]);
  if (!prob) return RefuseRun(console, "Error in number.");
  const std::optional<std::string> data_path = BuildDataPath(arguments[1]);
  if (!data_path) return RefuseRun(console, "Error: the data path is too long.");
  if (environment.independent_draws != nullptr) {
    if (const int error = environment.independent_draws->Prepare(); error != 0) {
      return RefuseRun(console, "Error: the system's random source cannot be read (" +
                                    std::string(std::strerror(error)) + ").");
    }
  }

  // The log's name is settled here too, so that a log that cannot be told
  // apart from its case variants ends the run before any file is touched.
  const HostFileLookup lookup = FindHostFileNames(environment.files, *data_path);
  if (!lookup.ambiguity.empty()) return RefuseRun(console, lookup.ambiguity);
  const HostFileNames& names = lookup.names;

  if (const std::optional<HostFile> missing = FirstMissingRecordFile(environment.files, names)) {
    return RefuseRun(console, FactsOf(*missing).missing_message);
  }

  HostRecordFiles files;
  const IoStatus opened = files.OpenAll(environment.files, names);
  if (!opened.ok()) return RunOutcome::StoppedBy(opened.failure());
  const FolderLock lock = LockDataFolder(files[FolderLockFile()], environment);
  if (lock.outcome == FolderLock::Outcome::kFailed) return RunOutcome::StoppedBy(lock.failure);
  if (lock.outcome == FolderLock::Outcome::kGaveUp) {
    console.ConsoleWriteLine("Error: the data folder is still locked after " +
                             std::to_string(kLockWaitLimitSeconds) +
                             " seconds; nothing was changed.");
    return RunOutcome::FolderBusy();
  }

  ShowOdds(console, *prob);
  if (*prob < 0) return RefuseRun(console, "Error: the probability must not be negative.");
  StartPassColours(console);

  return CloakFailurePass(*prob, files, names[HostFile::kEventLog], environment);
}

}  // namespace glimrax
