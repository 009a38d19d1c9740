// The system's random source on POSIX, getrandom(2): the kernel's generator.
// Prepare waits, as getrandom does, until the generator has been seeded once
// after boot; it fails with ENOSYS on a kernel without the call, or with the
// error of a system-call filter that refuses it. getrandom promises that a
// batch of up to 256 bytes comes whole, uninterrupted, once it has worked.
#include "draws/system_random_source.h"

#include <sys/random.h>

#include <cerrno>

namespace glimrax {

int SystemRandomSource::Refill() {
  ssize_t got;
  do {
    got = ::getrandom(batch_.data(), batch_.size(), 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return errno;
  // A whole batch always comes once the generator is seeded; a short one
  // is not taken as random.
  if (static_cast<std::size_t>(got) != batch_.size()) return EIO;
  used_ = 0;
  return 0;
}

int SystemRandomSource::Prepare() { return Refill(); }

std::uint32_t SystemRandomSource::NextBits() {
  // Prepare has shown that the call works and the generator is seeded, so a
  // refill of 256 bytes cannot fail from then on; should it all the same,
  // it is tried again rather than handing out bits already used.
  while (used_ + 4 > batch_.size() && Refill() != 0) {
  }
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits = (bits << 8) | batch_[used_++];
  return bits;
}

}  // namespace glimrax
