// The system's random source, seeded from the machine's entropy and never
// from the time of day; one implementation per system (src/platform).
#pragma once

#include <array>
#include <cstddef>

#include "draws/random_source.h"

namespace glimrax {

class SystemRandomSource final : public RandomSource {
 public:
  int Prepare() override;
  RandomDraw NextBits() override;

 private:
  // One call gives the bits of a whole pass in most runs.
  static constexpr std::size_t kBatchBytes = 256;
  // Refills that fail one after the other before the source gives up.
  static constexpr int kRefillTries = 3;

  // The system's own part: fills the whole batch and returns 0, or returns
  // the system's error.
  int Refill();

  std::array<unsigned char, kBatchBytes> batch_{};
  std::size_t used_ = kBatchBytes;
};

}  // namespace glimrax
