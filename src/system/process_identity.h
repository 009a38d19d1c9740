// The seam between the run and the identity of its process: who it runs as,
// and giving up root for the user that owns the data folder. A test puts a
// double in its place, one that can refuse the change.
#pragma once

#include <cstdint>
#include <string>

namespace glimrax {

struct IdentityChange {
  // Empty when the identity was taken; else what failed, as "call: reason".
  std::string failure;

  bool taken() const { return failure.empty(); }
};

class ProcessIdentity {
 public:
  virtual ~ProcessIdentity() = default;

  // The user id that the kernel checks file permissions against.
  virtual std::uint32_t EffectiveUser() = 0;

  // Takes the identity of `user` for the rest of the process, for good: the
  // user's own groups from the user database (only `group_without_account`
  // when the user has no entry there), then the user's group id, then the
  // user id, each real, effective and saved; and checks that all of them
  // changed and that root cannot be taken back. A failure may leave a part
  // of the change made, so the run must go no further.
  virtual IdentityChange BecomeUser(std::uint32_t user, std::uint32_t group_without_account) = 0;
};

}  // namespace glimrax
