#include "draws/batched_random_source.h"

namespace glimrax {

SystemError BatchedRandomSource::Refill() {
  const SystemError error = Fill(batch_);
  if (error.ok()) used_ = 0;
  return error;
}

SystemError BatchedRandomSource::Prepare() { return Refill(); }

RandomDraw BatchedRandomSource::NextBits() {
  // Prepare has shown that the system's call works and its generator is
  // seeded, so a refill should not fail from then on; one that fails all the
  // same is tried again a few times, and then the source gives up rather
  // than hand out bits already used.
  if (used_ + 4 > batch_.size()) {
    SystemError error = Refill();
    for (int tries = 1; !error.ok() && tries < kRefillTries; ++tries) error = Refill();
    if (!error.ok()) return RandomDraw{0, error};
  }
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits = (bits << 8) | batch_[used_++];
  return RandomDraw{bits, {}};
}

}  // namespace glimrax
