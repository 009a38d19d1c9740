#include "run/run_driver.h"

#include <optional>
#include <vector>

#include "folder/data_file_names.h"
#include "folder/file_exists.h"
#include "folder/folder_lock.h"
#include "folder/host_record_files.h"
#include "folder/replaced_files.h"
#include "run/cloak_failure_pass.h"
#include "run/data_folder_access.h"
#include "run/explanations.h"
#include "startup/data_path.h"
#include "startup/prob_argument.h"
#include "startup/startup_screen.h"

namespace glimrax {
namespace {

// What start-up's opening of the record files came to: every file open
// (neither set), the run's end, or the path of a record file that another
// program holds open and shares with no one (the host game at its work),
// with every file closed again, to be tried again once it is free.
struct RecordFilesOpening {
  std::optional<RunOutcome> ended;
  std::string held;
};

RecordFilesOpening EndedBy(RunOutcome outcome) { return RecordFilesOpening{outcome, {}}; }

// Tests the record files one at a time in the order of the checks, each
// open closed again, for a run short of file handles: a file with several
// case variants is refused where its test would stand, and the first file
// that is not there ends the checks and the run.
RecordFilesOpening CheckRecordFiles(Console& console, FileSystem& files, DataFolderNames& names) {
  const HostFileLookup& lookup = names.Lookup();
  const std::string& data_path = names.data_path();
  for (const HostFile file : InCheckOrder()) {
    const HostFileFacts& facts = FactsOf(file);
    if (!IsRecordFile(facts)) continue;
    const std::vector<std::string>& variants = lookup.AmbiguousVariants(file);
    if (!variants.empty()) {
      return EndedBy(RefuseRun(console, AmbiguityMessage(facts.name, variants),
                               AmbiguityExplanation(facts.name, data_path)));
    }
    const std::string& name = lookup.names[file];
    if (!FileExists(files, names.folder(), name)) {
      const SystemError refusal = OpenRefusal(files, names.folder(), name);
      if (refusal.Is(ErrorKind::kSharingViolation)) {
        return RecordFilesOpening{std::nullopt, names.PathOf(name)};
      }
      return EndedBy(RefuseRun(
          console, facts.missing_message,
          MissingFileExplanation(names.PathOf(name), refusal, data_path, lookup.listing_error)));
    }
  }
  return {};
}

// Checks the record files in the order of the checks and opens each one
// that is there, which then stays open for the pass: its check is its open.
// A file that is not there under its exact name is looked for in other
// letter case, the folder listed then, and its ambiguity counts at its own
// check. With too few file handles for all three at once, the files are
// checked again one at a time and opened in the order of their numbers, so
// that the run stops where a run that holds no file between its checks does.
RecordFilesOpening CheckAndOpenRecordFiles(Console& console, FileSystem& fs, DataFolderNames& names,
                                           HostRecordFiles& files) {
  std::vector<HostFile> opened_files;
  const auto close_opened = [&] {
    for (const HostFile file : opened_files) static_cast<void>(CloseRecordFile(files[file]));
  };
  for (const HostFile file : InCheckOrder()) {
    const HostFileFacts& facts = FactsOf(file);
    if (!IsRecordFile(facts)) continue;
    std::string name = DataFolderNames::ExactName(file);
    IoStatus opened =
        OpenRecordFile(fs, file, names.folder(), name, names.PathOf(name), files[file]);
    if (!opened.ok() && opened.failure().error.Is(ErrorKind::kNotFound)) {
      const HostFileLookup& lookup = names.Lookup();
      const std::vector<std::string>& variants = lookup.AmbiguousVariants(file);
      if (!variants.empty()) {
        close_opened();
        return EndedBy(RefuseRun(console, AmbiguityMessage(facts.name, variants),
                                 AmbiguityExplanation(facts.name, names.data_path())));
      }
      if (lookup.names[file] != name) {
        name = lookup.names[file];
        opened = OpenRecordFile(fs, file, names.folder(), name, names.PathOf(name), files[file]);
      }
    }
    if (!opened.ok()) {
      close_opened();
      const SystemError& error = opened.failure().error;
      if (error.Is(ErrorKind::kSharingViolation)) {
        return RecordFilesOpening{std::nullopt, names.PathOf(name)};
      }
      if (error.Is(ErrorKind::kTooManyOpenFiles) && !opened_files.empty()) {
        RecordFilesOpening checked = CheckRecordFiles(console, fs, names);
        if (checked.ended || !checked.held.empty()) return checked;
        const IoStatus reopened = files.OpenAll(fs, names, names.Lookup().names);
        if (!reopened.ok()) return EndedBy(RunOutcome::StoppedBy(reopened.failure()));
        return {};
      }
      return EndedBy(RefuseRun(console, facts.missing_message,
                               MissingFileExplanation(names.PathOf(name), error, names.data_path(),
                                                      names.Lookup().listing_error)));
    }
    opened_files.push_back(file);
  }
  return {};
}

// Opens the record files as CheckAndOpenRecordFiles does, and while another
// program holds one of them open without sharing, tries again, with every
// file closed meanwhile, within the bounds of the lock's wait; nothing is
// changed when the run gives up.
std::optional<RunOutcome> OpenRecordFilesOnceFree(Console& console, DataFolderNames& names,
                                                  HostRecordFiles& files,
                                                  RunEnvironment& environment) {
  BoundedWait wait(environment.clock, console);
  for (;;) {
    const RecordFilesOpening opening =
        CheckAndOpenRecordFiles(console, environment.files, names, files);
    if (opening.held.empty()) return opening.ended;
    if (!wait.PauseBeforeRetry("Waiting: another program holds " + opening.held +
                               " open and shares it with no one.")) {
      console.ConsoleWriteLine(
          "Error: " + opening.held + " is still held open by another program after " +
          std::to_string(kLockWaitLimitSeconds) + " seconds; nothing was changed.");
      return RunOutcome::FolderBusy();
    }
  }
}

// A stopped run says, before its error line, which file and operation failed.
RunOutcome ExplainStop(Console& console, const RunOutcome& outcome, DataFolderNames& names) {
  if (!outcome.failure()) return outcome;
  const IoFailure& failure = *outcome.failure();
  const HostFileLookup& lookup = names.Lookup();
  const std::string& data_path = names.data_path();
  const std::vector<std::string>& variants = lookup.AmbiguousVariants(failure.file);
  if (variants.empty()) {
    console.ConsoleWriteLine(StopExplanation(failure, names.PathOf(lookup.names[failure.file])));
  } else {
    console.ConsoleWriteLine(
        UnchosenLogExplanation(FactsOf(failure.file).name, data_path, variants));
  }
  return outcome;
}

// The run's work in its open data folder, from the checks of the record files
// to the end of the pass.
RunOutcome RunInDataFolder(std::int16_t prob, DataFolderNames& names, RunEnvironment& environment) {
  Console& console = environment.console;
  HostRecordFiles files;
  if (const std::optional<RunOutcome> ended =
          OpenRecordFilesOnceFree(console, names, files, environment)) {
    return ExplainStop(console, *ended, names);
  }
  const FolderLock lock =
      LockFilesTheNamesName(files, names, environment.files, environment.clock, console);
  if (lock.outcome == FolderLock::Outcome::kFailed) {
    return ExplainStop(console, RunOutcome::StoppedBy(lock.failure), names);
  }
  if (lock.outcome == FolderLock::Outcome::kGaveUp) {
    console.ConsoleWriteLine("Error: the data folder is still locked after " +
                             std::to_string(kLockWaitLimitSeconds) +
                             " seconds; nothing was changed.");
    return RunOutcome::FolderBusy();
  }
  // A later run works on the folder that the path names then.
  if (lock.outcome == FolderLock::Outcome::kFolderReplaced) {
    console.ConsoleWriteLine("Error: " + names.data_path() +
                             " was replaced by another folder while the run started; nothing "
                             "was changed.");
    return RunOutcome::FolderBusy();
  }

  ShowOdds(console, prob);
  if (prob < 0) {
    return RefuseRun(console, "Error: the probability must not be negative.", kProbExplanation);
  }
  StartPassColours(console);

  return ExplainStop(console, CloakFailurePass(prob, files, names, environment), names);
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
  const std::optional<std::string> data_path = BuildDataPath(arguments[1], environment.path_form);
  if (!data_path) {
    return RefuseRun(
        console, "Error: the data path is too long.",
        DataPathTooLongExplanation(WithFinalSeparator(arguments[1], environment.path_form),
                                   environment.path_form));
  }
  if (environment.independent_draws != nullptr) {
    if (const SystemError error = environment.independent_draws->Prepare(); !error.ok()) {
      return RefuseRun(console, RandomSourceMessage(error), kRandomSourceExplanation);
    }
  }
  // The clock, read once before the data folder is opened: a clock that
  // cannot be read refuses the run before it can change anything.
  static_cast<void>(environment.clock.Now());
  if (const SystemError error = environment.clock.ReadingError(); !error.ok()) {
    return RefuseRun(console, ClockMessage(error), kClockExplanation);
  }
  // Before the folder is listed: the listing would already be root's.
  FolderResult folder;
  if (const std::optional<RunOutcome> ended =
          SettleDataFolderAccess(*data_path, environment, folder)) {
    return *ended;
  }
  DataFolderNames names(environment.files, folder, *data_path);
  const RunOutcome outcome = RunInDataFolder(*prob, names, environment);
  static_cast<void>(environment.files.CloseFolder(folder.folder));
  return outcome;
}

}  // namespace glimrax
