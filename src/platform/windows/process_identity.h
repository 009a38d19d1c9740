// Whom a run acts as on Windows: whoever starts it. Even an administrator's
// run changes no identity: it never takes another user's, so the folder
// rule lets it go on as it is.
#pragma once

#include "system/process_identity.h"

namespace glimrax {

class WindowsProcessIdentity final : public ProcessIdentity {
 public:
  bool RunsAsSuperuser() override { return false; }
  IdentityChange BecomeUser(const UserAccount& account) override;
};

}  // namespace glimrax
