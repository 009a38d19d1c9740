#include "platform/windows/process_identity.h"

namespace glimrax {

// The folder rule asks for a change only of a run with the superuser's
// power, which no Windows run has; should it ask anyway, the run goes no
// further.
IdentityChange WindowsProcessIdentity::BecomeUser(const UserAccount& /*account*/) {
  return IdentityChange{"BecomeUser: no change of user on Windows"};
}

}  // namespace glimrax
