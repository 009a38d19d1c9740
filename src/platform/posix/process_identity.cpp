#include "platform/posix/process_identity.h"

#include <grp.h>
#include <pwd.h>
#include <sys/auxv.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/posix/system_error.h"

namespace glimrax {
namespace {

IdentityChange Failed(const char* call, int error) {
  return IdentityChange{std::string(call) + ": " + SystemErrorText(PosixError(error))};
}

struct Groups {
  gid_t primary = 0;
  std::vector<gid_t> all;
};

// The groups the user database gives `user`: its primary group and every
// group that names it as a member.
IdentityChange GroupsOf(uid_t user, gid_t group_without_account, Groups& groups) {
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  int error;
  while ((error = ::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  // A database that cannot be read leaves the user's groups unknown; taking
  // none of them would be a guess.
  if (error != 0) return Failed("getpwuid_r", error);
  if (found == nullptr) {
    groups = Groups{group_without_account, {group_without_account}};
    return {};
  }
  groups.primary = entry.pw_gid;
  int count = 16;
  do {
    groups.all.resize(static_cast<std::size_t>(count));
  } while (::getgrouplist(entry.pw_name, entry.pw_gid, groups.all.data(), &count) < 0);
  groups.all.resize(static_cast<std::size_t>(count));
  return {};
}

// The change is taken as done only once the kernel shows it whole.
IdentityChange CheckChange(uid_t user, const Groups& groups) {
  uid_t real_user = 0;
  uid_t effective_user = 0;
  uid_t saved_user = 0;
  if (::getresuid(&real_user, &effective_user, &saved_user) != 0) return Failed("getresuid", errno);
  if (real_user != user || effective_user != user || saved_user != user) {
    return IdentityChange{"getresuid: the user ids did not all change"};
  }
  gid_t real_group = 0;
  gid_t effective_group = 0;
  gid_t saved_group = 0;
  if (::getresgid(&real_group, &effective_group, &saved_group) != 0) {
    return Failed("getresgid", errno);
  }
  if (real_group != groups.primary || effective_group != groups.primary ||
      saved_group != groups.primary) {
    return IdentityChange{"getresgid: the group ids did not all change"};
  }
  const int count = ::getgroups(0, nullptr);
  if (count < 0) return Failed("getgroups", errno);
  std::vector<gid_t> held(static_cast<std::size_t>(count));
  if (::getgroups(count, held.data()) != count) return Failed("getgroups", errno);
  std::vector<gid_t> wanted = groups.all;
  std::sort(held.begin(), held.end());
  std::sort(wanted.begin(), wanted.end());
  held.erase(std::unique(held.begin(), held.end()), held.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  if (held != wanted) return IdentityChange{"getgroups: groups other than the user's remain"};
  if (::setuid(0) == 0) return IdentityChange{"setuid(0): root could be taken back"};
  return {};
}

}  // namespace

// The kernel hands the process its effective user at start, so asking costs
// no system call; the run asks before it changes its identity.
bool PosixProcessIdentity::RunsAsSuperuser() { return ::getauxval(AT_EUID) == 0; }

// Groups first and the user id last: once the user id is no longer root's,
// the process may not change its groups any more.
IdentityChange PosixProcessIdentity::BecomeUser(const UserAccount& account) {
  const uid_t user = account.user;
  Groups groups;
  IdentityChange change = GroupsOf(user, account.group, groups);
  if (!change.taken()) return change;
  if (::setgroups(groups.all.size(), groups.all.data()) != 0) return Failed("setgroups", errno);
  if (::setgid(groups.primary) != 0) return Failed("setgid", errno);
  if (::setuid(user) != 0) return Failed("setuid", errno);
  return CheckChange(user, groups);
}

}  // namespace glimrax
