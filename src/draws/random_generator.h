// The run's random generator. Its whole state comes from the time of day in
// hundredths of a second, so two seedings within the same hundredth give the
// same state and the same draws after them.
#pragma once

#include <cstdint>

#include "system/clock.h"

namespace glimrax {

class RandomGenerator {
 public:
  explicit RandomGenerator(Clock& clock);

  // Sets the whole state from the clock's time of day.
  void SeedFromClock();

  // Seeds once, draws n below 1000, then seeds n times more: the draws that
  // follow come from the last seeding.
  void StirGenerator();

  // A whole number from 0 to bound - 1, each exactly equally likely; 0 for a
  // bound of 0 or 1. Advances the state.
  std::uint32_t DrawBelow(std::uint32_t bound);

 private:
  std::uint32_t Next();

  Clock& clock_;
  std::uint64_t state_ = 0;
};

}  // namespace glimrax
