// Random bits that owe nothing to the clock: what a run with independent
// draws takes each cloaked player's two draws from, so that no two players
// share a verdict because their stirrings ended within one hundredth of a
// second. Tests give the run any bits through this seam.
#pragma once

#include <cstdint>

namespace glimrax {

class RandomSource {
 public:
  virtual ~RandomSource() = default;

  // Makes the source ready before the run touches a file: 0, or the system
  // error that keeps it from giving bits. Called once, before NextBits.
  virtual int Prepare() = 0;

  // 32 bits, each 0 or 1 with equal odds, independent of every other bit.
  // REQUIRES: Prepare() gave 0.
  virtual std::uint32_t NextBits() = 0;
};

// A whole number from 0 to bound - 1 from `source`, each exactly equally
// likely; 0 for a bound of 0 or 1, as the clock-seeded generator gives.
std::uint32_t DrawBelow(RandomSource& source, std::uint32_t bound);

}  // namespace glimrax
