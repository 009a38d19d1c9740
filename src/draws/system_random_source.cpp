#include "draws/system_random_source.h"

namespace glimrax {

int SystemRandomSource::Prepare() { return Refill(); }

std::uint32_t SystemRandomSource::NextBits() {
  // Prepare has shown that the system's call works and its generator is
  // seeded, so a refill cannot fail from then on; should it all the same,
  // it is tried again rather than handing out bits already used.
  while (used_ + 4 > batch_.size() && Refill() != 0) {
  }
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits = (bits << 8) | batch_[used_++];
  return bits;
}

}  // namespace glimrax
