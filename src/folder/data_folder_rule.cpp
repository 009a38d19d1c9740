#include "folder/data_folder_rule.h"

namespace glimrax {
namespace {

// A folder of another user's is as open to others as one that a group or
// everyone may write: the owner is one of those others.
bool OthersMayWrite(const FolderResult& folder) {
  return folder.owner.IsAnotherUser() || folder.others_may_write;
}

}  // namespace

FolderJudgement JudgeDataFolder(bool superuser_run, const FolderResult& folder) {
  if (!superuser_run) return FolderJudgement{FolderVerdict::kRunAsIs, !OthersMayWrite(folder)};
  // Acting as the owner, the run is that user: only a group or everyone
  // counts as the others then.
  if (!folder.owner.superuser) {
    return FolderJudgement{FolderVerdict::kActAsOwner, !folder.others_may_write};
  }
  if (folder.others_may_write) return FolderJudgement{FolderVerdict::kRefuse, false};
  return FolderJudgement{FolderVerdict::kRunAsIs, true};
}

bool IsSafePathStep(const PathStep& step) {
  return step.from.owner.superuser || step.from.owner.IsSameUser(step.to.owner);
}

}  // namespace glimrax
