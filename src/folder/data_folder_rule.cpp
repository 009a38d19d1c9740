#include "folder/data_folder_rule.h"

namespace glimrax {
namespace {

// The write bits of group and others in a folder's mode, as POSIX fixes them.
constexpr std::uint32_t kGroupMayWrite = 0020;
constexpr std::uint32_t kOthersMayWrite = 0002;

bool GroupOrOthersMayWrite(const FolderResult& folder) {
  return (folder.mode & (kGroupMayWrite | kOthersMayWrite)) != 0;
}

// The sticky bit does not count: it keeps others from replacing an entry,
// but not from taking a name that is not there yet, such as the log's before
// its first line.
bool OthersMayWrite(std::uint32_t user, const FolderResult& folder) {
  const bool owned_by_another = folder.owner != user && folder.owner != kRootUser;
  return owned_by_another || GroupOrOthersMayWrite(folder);
}

}  // namespace

FolderJudgement JudgeDataFolder(std::uint32_t running_user, const FolderResult& folder) {
  if (running_user != kRootUser) {
    return FolderJudgement{FolderVerdict::kRunAsIs, !OthersMayWrite(running_user, folder)};
  }
  if (folder.owner != kRootUser) {
    return FolderJudgement{FolderVerdict::kActAsOwner, !OthersMayWrite(folder.owner, folder)};
  }
  if (GroupOrOthersMayWrite(folder)) return FolderJudgement{FolderVerdict::kRefuse, false};
  return FolderJudgement{FolderVerdict::kRunAsIs, true};
}

bool IsSafePathStep(const PathStep& step) {
  return step.from.owner == kRootUser || step.from.owner == step.to.owner;
}

}  // namespace glimrax
