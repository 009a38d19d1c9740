#include "app/run_driver.h"

#include <optional>

#include "app/cloak_failure_pass.h"
#include "app/data_file_names.h"
#include "app/data_folder_access.h"
#include "app/data_path.h"
#include "app/explanations.h"
#include "app/file_exists.h"
#include "app/folder_lock.h"
#include "app/host_record_files.h"
#include "app/prob_argument.h"
#include "app/startup_screen.h"

namespace glimrax {
namespace {

// A usage or data error: its message as one console line in the colours in
// force, then what the operator should look at, and the run goes no further.
RunOutcome RefuseRun(Console& console, std::string_view message, std::string_view explanation) {
  console.ConsoleWriteLine(message);
  console.ConsoleWriteLine(explanation);
  return RunOutcome::Refused();
}

// Tests the record files in the order of the checks: a file with several
// case variants is refused where its test would stand, and the first file
// that is not there ends the checks and the run.
std::optional<RunOutcome> CheckRecordFiles(Console& console, FileSystem& files,
                                           const HostFileLookup& lookup,
                                           const std::string& data_path) {
  for (const HostFile file : InCheckOrder()) {
    const HostFileFacts& facts = FactsOf(file);
    if (!IsRecordFile(facts)) continue;
    const std::vector<std::string>& variants = lookup.AmbiguousVariants(file);
    if (!variants.empty()) {
      return RefuseRun(console, AmbiguityMessage(facts.name, variants),
                       AmbiguityExplanation(facts.name, data_path));
    }
    const std::string& name = lookup.names[file];
    if (!FileExists(files, name)) {
      return RefuseRun(
          console, facts.missing_message,
          MissingFileExplanation(name, OpenRefusal(files, name), data_path, lookup.listing_error));
    }
  }
  return std::nullopt;
}

// A stopped run says, before its error line, which file and operation failed.
RunOutcome ExplainStop(Console& console, const RunOutcome& outcome, const HostFileLookup& lookup,
                       const std::string& data_path) {
  if (!outcome.failure()) return outcome;
  const IoFailure& failure = *outcome.failure();
  const std::vector<std::string>& variants = lookup.AmbiguousVariants(failure.file);
  if (variants.empty()) {
    console.ConsoleWriteLine(StopExplanation(failure, lookup.names[failure.file]));
  } else {
    console.ConsoleWriteLine(
        UnchosenLogExplanation(FactsOf(failure.file).name, data_path, variants));
  }
  return outcome;
}

}  // namespace

RunOutcome RunGlimrax(const std::vector<std::string>& arguments, RunEnvironment& environment) {
  Console& console = environment.console;
  ShowBanner(console);
  if (!CheckOwnIntegrity(console, environment.program_file)) return RunOutcome::Refused();
  console.ConsoleWriteLine("");

  // An empty data directory argument would name the root directory.
  if (arguments.size() < 2 || arguments[1].empty()) {
    return RefuseRun(console, "Calling Syntax: GLIMRAX prob datapath", kCallingSyntaxExplanation);
  }
  const std::optional<std::int16_t> prob = ParseProb(arguments[0]);
  if (!prob) return RefuseRun(console, "Error in number.", kProbExplanation);
  const std::optional<std::string> data_path = BuildDataPath(arguments[1]);
  if (!data_path) {
    return RefuseRun(console, "Error: the data path is too long.",
                     DataPathTooLongExplanation(WithFinalSeparator(arguments[1])));
  }
  // Before the folder is listed: the listing would already be root's.
  if (const std::optional<RunOutcome> ended = SettleDataFolderAccess(*data_path, environment)) {
    return *ended;
  }

  // The folder is listed once; a file's ambiguity counts only where the run
  // would open that file.
  const HostFileLookup lookup = FindHostFileNames(environment.files, *data_path);
  if (const std::optional<RunOutcome> refused =
          CheckRecordFiles(console, environment.files, lookup, *data_path)) {
    return *refused;
  }

  HostRecordFiles files;
  const IoStatus opened = files.OpenAll(environment.files, lookup.names);
  if (!opened.ok()) {
    return ExplainStop(console, RunOutcome::StoppedBy(opened.failure()), lookup, *data_path);
  }
  const FolderLock lock = LockDataFolder(files[FolderLockFile()], environment);
  if (lock.outcome == FolderLock::Outcome::kFailed) {
    return ExplainStop(console, RunOutcome::StoppedBy(lock.failure), lookup, *data_path);
  }
  if (lock.outcome == FolderLock::Outcome::kGaveUp) {
    console.ConsoleWriteLine("Error: the data folder is still locked after " +
                             std::to_string(kLockWaitLimitSeconds) +
                             " seconds; nothing was changed.");
    return RunOutcome::FolderBusy();
  }

  ShowOdds(console, *prob);
  if (*prob < 0) {
    return RefuseRun(console, "Error: the probability must not be negative.", kProbExplanation);
  }
  StartPassColours(console);

  return ExplainStop(console,
                     CloakFailurePass(*prob, files, lookup.names[HostFile::kEventLog], environment),
                     lookup, *data_path);
}

}  // namespace glimrax
