// Whom a run acts as on Windows: whoever starts it. There is no root to give
// up, so the run never changes its identity, and the folder's owner, as the
// file system reports it, is always the running user.
#pragma once

#include <cstdint>

#include "system/process_identity.h"

namespace glimrax {

// Any user id but root's: the folder rule then lets the run go on as it is.
inline constexpr std::uint32_t kWindowsRunningUser = 1000;

class WindowsProcessIdentity final : public ProcessIdentity {
 public:
  std::uint32_t EffectiveUser() override { return kWindowsRunningUser; }
  IdentityChange BecomeUser(std::uint32_t user, std::uint32_t group_without_account) override;
};

}  // namespace glimrax
