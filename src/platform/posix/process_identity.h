// The ProcessIdentity of a real run, on the POSIX calls and the user
// database.
#pragma once

#include "system/process_identity.h"

namespace glimrax {

class PosixProcessIdentity final : public ProcessIdentity {
 public:
  bool RunsAsSuperuser() override;
  IdentityChange BecomeUser(const UserAccount& account) override;
};

}  // namespace glimrax
