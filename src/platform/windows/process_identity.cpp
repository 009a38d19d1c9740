#include "platform/windows/process_identity.h"

#include <cstdint>

namespace glimrax {

// The folder rule asks for a change only of a run as root, which no Windows
// run is; should it ask anyway, the run goes no further.
IdentityChange WindowsProcessIdentity::BecomeUser(std::uint32_t /*user*/,
                                                  std::uint32_t /*group_without_account*/) {
  return IdentityChange{"BecomeUser: no change of user on Windows"};
}

}  // namespace glimrax
