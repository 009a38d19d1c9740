// The seam between the run and the identity of its process: whether it runs
// with the superuser's power, and giving that power up for the user that
// owns the data folder. A test puts a double in its place, one that can
// refuse the change.
#pragma once

#include <string>

#include "system/owner.h"

namespace glimrax {

struct IdentityChange {
  // Empty when the identity was taken; else what failed, as "call: reason".
  std::string failure;

  bool taken() const { return failure.empty(); }
};

class ProcessIdentity {
 public:
  virtual ~ProcessIdentity() = default;

  // Whether the run has the superuser's power, which no permission stops:
  // root on POSIX, never on Windows.
  virtual bool RunsAsSuperuser() = 0;

  // Takes the identity of `account` for the rest of the process, for good:
  // the user's own groups from the user database (only the account's group
  // when the user has no entry there), then the user's group, then the user,
  // each real, effective and saved; and checks that all of them changed and
  // that the superuser's power cannot be taken back. A failure may leave a
  // part of the change made, so the run must go no further.
  virtual IdentityChange BecomeUser(const UserAccount& account) = 0;
};

}  // namespace glimrax
