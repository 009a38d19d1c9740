// Random bits that owe nothing to the clock: what a run with independent
// draws takes each cloaked player's two draws from, so that no two players
// share a verdict because their stirrings ended within one hundredth of a
// second. Tests give the run any bits through this seam.
#pragma once

#include <cstdint>

namespace glimrax {

// What a source gives: `value`, or with `error` not 0 the system error
// that kept the source from giving one.
struct RandomDraw {
  std::uint32_t value = 0;
  int error = 0;
};

class RandomSource {
 public:
  virtual ~RandomSource() = default;

  // Makes the source ready before the run touches a file: 0, or the system
  // error that keeps it from giving bits. Called once, before NextBits.
  virtual int Prepare() = 0;

  // 32 bits, each 0 or 1 with equal odds, independent of every other bit,
  // or the error of a source that can give none any more.
  // REQUIRES: Prepare() gave 0.
  virtual RandomDraw NextBits() = 0;
};

// A whole number from 0 to bound - 1 from `source`, each exactly equally
// likely; 0 for a bound of 0 or 1, as the clock-seeded generator gives. Or
// the source's error.
RandomDraw DrawBelow(RandomSource& source, std::uint32_t bound);

}  // namespace glimrax
