// The ProcessIdentity of a real run, on the POSIX calls and the user
// database.
#pragma once

#include "system/process_identity.h"

namespace glimrax {

class PosixProcessIdentity final : public ProcessIdentity {
 public:
  std::uint32_t EffectiveUser() override;
  IdentityChange BecomeUser(std::uint32_t user, std::uint32_t group_without_account) override;
};

}  // namespace glimrax
