// The system's random source, getrandom(2): the kernel's generator, seeded
// from the machine's entropy and never from the time of day.
#pragma once

#include <array>
#include <cstddef>

#include "draws/random_source.h"

namespace glimrax {

class SystemRandomSource final : public RandomSource {
 public:
  // Waits, as getrandom does, until the kernel's generator has been seeded
  // once after boot; fails with ENOSYS on a kernel without the call, or with
  // the error of a system-call filter that refuses it.
  int Prepare() override;
  std::uint32_t NextBits() override;

 private:
  // One call gives the bits of a whole pass in most runs; getrandom promises
  // that up to 256 bytes come whole, uninterrupted, once it has worked.
  static constexpr std::size_t kBatchBytes = 256;

  int Refill();

  std::array<unsigned char, kBatchBytes> batch_{};
  std::size_t used_ = kBatchBytes;
};

}  // namespace glimrax
