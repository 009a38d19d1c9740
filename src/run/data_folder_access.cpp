#include "run/data_folder_access.h"

#include "folder/data_folder_rule.h"
#include "gamefiles/host_files.h"
#include "run/explanations.h"

namespace glimrax {

namespace {

// Root's run takes the path one name at a time, and `refused` tells the
// step it may not take, where there is one. Only root's power can be led
// into a folder by whoever controls a step of the path: the kernel checks
// every open of any other user's run as that user's.
FolderResult OpenDataFolder(const std::string& data_path, RunEnvironment& environment,
                            std::optional<PathStep>& refused) {
  FileSystem& files = environment.files;
  if (!environment.identity.RunsAsSuperuser()) return files.OpenFolder(data_path);
  return files.OpenFolderStepByStep(data_path, [&refused](const PathStep& step) {
    if (IsSafePathStep(step)) return true;
    refused = step;
    return false;
  });
}

// A user as the console names one.
std::string Named(const UserAccount& account) { return "uid " + std::to_string(account.user); }

std::string Described(const PathStep::Entry& entry) {
  return entry.path + (entry.is_link ? ", a link" : ", a folder") + " of " +
         Named(entry.owner.account) + "'s";
}

std::string UnsafeStepLine(const PathStep& step) {
  return "Error: the data path leads from " + Described(step.from) + ", into " +
         Described(step.to) + ": " + Named(step.from.owner.account) +
         " could lead this run of root's into folders that are not its own; name the data folder "
         "by a path that leaves root's folders and links only for those of the data folder's "
         "owner.";
}

std::optional<RunOutcome> SettleAccess(const std::string& data_path, RunEnvironment& environment,
                                       const FolderResult& folder) {
  Console& console = environment.console;
  const FolderJudgement judgement = JudgeDataFolder(environment.identity.RunsAsSuperuser(), folder);
  switch (judgement.verdict) {
    case FolderVerdict::kRefuse:
      console.ConsoleWriteLine("Error: users other than root may write " + data_path +
                               "; give the folder to the account that runs the game (chown), or "
                               "take their write permission away (chmod go-w).");
      return RunOutcome::FolderOpenToOthers();
    case FolderVerdict::kActAsOwner: {
      const IdentityChange change = environment.identity.BecomeUser(folder.owner.account);
      if (!change.taken()) {
        console.ConsoleWriteLine("Error: cannot act as the owner of " + data_path + " (" +
                                 Named(folder.owner.account) + "): " + change.failure +
                                 "; run Glimrax as that user, or as root allowed to change its "
                                 "user and group.");
        return RunOutcome::IdentityNotTaken();
      }
      break;
    }
    case FolderVerdict::kRunAsIs:
      break;
  }
  if (!judgement.follow_links) environment.files.FollowNoLinks();
  return std::nullopt;
}

}  // namespace

std::optional<RunOutcome> SettleDataFolderAccess(const std::string& data_path,
                                                 RunEnvironment& environment,
                                                 FolderResult& folder) {
  std::optional<PathStep> refused;
  const FolderResult opened = OpenDataFolder(data_path, environment, refused);
  Console& console = environment.console;
  if (refused) {
    console.ConsoleWriteLine(UnsafeStepLine(*refused));
    return RunOutcome::UnsafePathStep();
  }
  // A path that is no folder holds none of the files; the first one checked
  // is missing. A root run goes no further either: it knows nobody to act as.
  if (!opened.error.ok()) {
    console.ConsoleWriteLine(FactsOf(InCheckOrder().front()).missing_message);
    console.ConsoleWriteLine(UnusableFolderExplanation(data_path, opened.error));
    return RunOutcome::Refused();
  }
  std::optional<RunOutcome> ended = SettleAccess(data_path, environment, opened);
  if (ended) {
    static_cast<void>(environment.files.CloseFolder(opened.folder));
  } else {
    folder = opened;
  }
  return ended;
}

}  // namespace glimrax
