// Random bits that owe nothing to the clock: what a run with independent
// draws takes each cloaked player's two draws from, so that no two players
// share a verdict because their stirrings ended within one hundredth of a
// second. Tests give the run any bits through this seam.
#pragma once

#include <cstdint>

#include "system/system_error.h"

namespace glimrax {

// What a source gives: `value`, or with `error` the system's error
// that kept the source from giving one.
struct RandomDraw {
  std::uint32_t value = 0;
  SystemError error;
};

class RandomSource {
 public:
  virtual ~RandomSource() = default;

  // Makes the source ready before the run touches a file: no error, or the
  // system's error that keeps it from giving bits. Called once, before
  // NextBits.
  virtual SystemError Prepare() = 0;

  // 32 bits, each 0 or 1 with equal odds, independent of every other bit,
  // or the error of a source that can give none any more.
  // REQUIRES: Prepare() gave no error.
  virtual RandomDraw NextBits() = 0;
};

}  // namespace glimrax
