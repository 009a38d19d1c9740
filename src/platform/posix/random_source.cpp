// The system's random source on POSIX, getrandom(2): the kernel's generator.
// Prepare waits, as getrandom does, until the generator has been seeded once
// after boot; it fails with ENOSYS on a kernel without the call, or with the
// error of a system-call filter that refuses it. getrandom promises that a
// batch of up to 256 bytes comes whole, uninterrupted, once it has worked.
#include <sys/random.h>

#include <cerrno>

#include "draws/system_random_source.h"
#include "platform/posix/system_error.h"

namespace glimrax {

SystemError SystemRandomSource::Refill() {
  ssize_t got;
  do {
    got = ::getrandom(batch_.data(), batch_.size(), 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return LastPosixError();
  // A whole batch always comes once the generator is seeded; a short one
  // is not taken as random.
  if (static_cast<std::size_t>(got) != batch_.size()) return PosixError(EIO);
  used_ = 0;
  return {};
}

}  // namespace glimrax
