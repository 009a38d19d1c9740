/*
 * Settles whether the run may use the data folder, and as which user. The folder is examined
 * first, then judged against the effective user, and the verdict may switch the process to the
 * folder's owner. A returned outcome ends the run with its message already written; nullopt lets
 * it go on.
 */
#include "app/data_folder_access.h"

#include "app/data_folder_rule.h"
#include "app/explanations.h"
#include "gamefiles/host_files.h"

namespace glimrax {

std::optional<RunOutcome> SettleDataFolderAccess(const std::string& data_path,
                                                 RunEnvironment& environment) {
  Console& console = environment.console;
  const FolderResult folder = environment.files.ExamineFolder(data_path);
  // A path that is no folder holds none of the files; the first one checked
  // is missing. A root run goes no further either: it knows nobody to act as.
  if (folder.error != 0) {
    console.ConsoleWriteLine(FactsOf(InCheckOrder().front()).missing_message);
    console.ConsoleWriteLine(UnusableFolderExplanation(data_path, folder.error));
    return RunOutcome::Refused();
  }

  const FolderJudgement judgement = JudgeDataFolder(environment.identity.EffectiveUser(), folder);
  switch (judgement.verdict) {
    case FolderVerdict::kRefuse:
      console.ConsoleWriteLine("Error: users other than root may write " + data_path +
                               "; give the folder to the account that runs the game (chown), or "
                               "take their write permission away (chmod go-w).");
      return RunOutcome::FolderOpenToOthers();
    case FolderVerdict::kActAsOwner: {
      const IdentityChange change = environment.identity.BecomeUser(folder.owner, folder.group);
      // A change that is not taken ends the run, so it never goes on under the starting identity
      // once the verdict asks for the owner's.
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
  // Both verdicts that go on reach this line, since link following is judged apart from identity.
  if (!judgement.follow_links) environment.files.FollowNoLinks();
  return std::nullopt;
}

}  // namespace glimrax
