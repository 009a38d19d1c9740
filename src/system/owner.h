// Who owns a folder or a link, in the terms that the rules of the data
// folder ask about: the system's superuser, the user the run is, or another
// user, and which one.
#pragma once

#include <cstdint>

namespace glimrax {

// A user of the system as the program names one on the console and takes
// its identity: the system's number for the user, and the group that the
// run takes as that user where the user has no account of its own. A system
// whose users are not numbers, and on which a run never acts as another
// user (Windows), leaves both 0.
struct UserAccount {
  std::uint32_t user = 0;
  std::uint32_t group = 0;
};

struct Owner {
  // The system's superuser (root; on Windows the administrators and the
  // system itself), whose power no permission stops anyway.
  bool superuser = false;
  // The user that the program was started as.
  bool runner = false;
  // Which user it is.
  UserAccount account{};

  // Whether the owner is a user other than the runner and the superuser:
  // one whose entries the runner cannot vouch for.
  bool IsAnotherUser() const { return !runner && !superuser; }
  // Whether `other` is the same user, whatever group either acts in.
  bool IsSameUser(const Owner& other) const { return account.user == other.account.user; }
};

}  // namespace glimrax
