// The part of a system's random source that is the same on every system:
// the system's bits taken in batches and handed out 32 at a time. Each
// system fills the batches from its own generator, seeded from the
// machine's entropy and never from the time of day (src/platform).
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "system/random_source.h"

namespace glimrax {

class BatchedRandomSource : public RandomSource {
 public:
  SystemError Prepare() override;
  RandomDraw NextBits() override;

 protected:
  // One call gives the bits of a whole pass in most runs.
  static constexpr std::size_t kBatchBytes = 256;

  // The system's own part: fills the whole of `batch`, or gives the
  // system's error.
  virtual SystemError Fill(std::span<unsigned char, kBatchBytes> batch) = 0;

 private:
  // Refills that fail one after the other before the source gives up.
  static constexpr int kRefillTries = 3;

  SystemError Refill();

  std::array<unsigned char, kBatchBytes> batch_{};
  std::size_t used_ = kBatchBytes;
};

}  // namespace glimrax
