/*
 * The data folder is opened first and judged by the owner and mode which that open reported, so
 * the verdict concerns the very folder the run goes on to use. The judgement leads to a refusal, a
 * change of identity or no change, and only then to the choice about links. An empty result means
 * that the run may go on.
 */
#include "folder/data_folder_access.h"

#include "folder/data_folder_rule.h"
#include "gamefiles/host_files.h"
#include "startup/explanations.h"

namespace glimrax {

namespace {

std::optional<RunOutcome> SettleAccess(const std::string& data_path, RunEnvironment& environment,
                                       const FolderResult& folder) {
  Console& console = environment.console;
  const FolderJudgement judgement = JudgeDataFolder(environment.identity.EffectiveUser(), folder);
  switch (judgement.verdict) {
    case FolderVerdict::kRefuse:
      console.ConsoleWriteLine("Error: users other than root may write " + data_path +
                               "; give the folder to the account that runs the game (chown), or "
                               "take their write permission away (chmod go-w).");
      return RunOutcome::FolderOpenToOthers();
    case FolderVerdict::kActAsOwner: {
      const IdentityChange change = environment.identity.BecomeUser(folder.owner, folder.group);
      if (!change.taken()) {
        console.ConsoleWriteLine("Error: cannot act as the owner of " + data_path + " (uid " +
                                 std::to_string(folder.owner) + "): " + change.failure +
                                 "; run Glimrax as that user, or as root allowed to change its "
                                 "user and group.");
        return RunOutcome::IdentityNotTaken();
      }
      break;
    }
    case FolderVerdict::kRunAsIs:
      break;
  }
  // Both verdicts that let the run go on come through here. For root on a folder of user 1000 with
  // mode 0775, the run has become user 1000 by now, but the group's write bit 0020 still makes
  // `follow_links` false, so links are barred as well.
  if (!judgement.follow_links) environment.files.FollowNoLinks();
  return std::nullopt;
}

}  // namespace

std::optional<RunOutcome> SettleDataFolderAccess(const std::string& data_path,
                                                 RunEnvironment& environment,
                                                 FolderHandle& folder) {
  const FolderResult opened = environment.files.OpenFolder(data_path);
  // A path that is no folder holds none of the files; the first one checked
  // is missing. A root run goes no further either: it knows nobody to act as.
  if (opened.error != 0) {
    Console& console = environment.console;
    console.ConsoleWriteLine(FactsOf(InCheckOrder().front()).missing_message);
    console.ConsoleWriteLine(UnusableFolderExplanation(data_path, opened.error));
    return RunOutcome::Refused();
  }
  std::optional<RunOutcome> ended = SettleAccess(data_path, environment, opened);
  if (ended) {
    // The run already ends with the outcome in `ended`, so a failed close changes nothing;
    // `folder` stays as the caller passed it.
    static_cast<void>(environment.files.CloseFolder(opened.folder));
  } else {
    folder = opened.folder;
  }
  return ended;
}

}  // namespace glimrax
