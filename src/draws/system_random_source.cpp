#include "draws/system_random_source.h"

namespace glimrax {

int SystemRandomSource::Prepare() { return Refill(); }

RandomDraw SystemRandomSource::NextBits() {
  // Prepare has shown that the system's call works and its generator is
  // seeded, so a refill should not fail from then on; one that fails all the
  // same is tried again a few times, and then the source gives up rather
  // than hand out bits already used.
  if (used_ + 4 > batch_.size()) {
    int error = Refill();
    for (int tries = 1; error != 0 && tries < kRefillTries; ++tries) error = Refill();
    if (error != 0) return RandomDraw{0, error};
  }
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits = (bits << 8) | batch_[used_++];
  return RandomDraw{bits, 0};
}

}  // namespace glimrax
