// The one rule by which every draw of the run is made uniform: 32 random
// bits at a time, those at and above the largest multiple of the bound that
// 32 bits hold drawn again, and the rest taken modulo the bound, so that no
// result is more likely than another (a plain remainder would favour the
// low ones).
#pragma once

#include <cstdint>
#include <optional>

namespace glimrax {

// A whole number from 0 to `bound` - 1 from the bits that `next_bits` gives
// (a callable giving std::optional<std::uint32_t>), or nothing once it
// gives none. REQUIRES: bound >= 2.
template <typename NextBits>
std::optional<std::uint32_t> UniformBelow(std::uint32_t bound, NextBits next_bits) {
  constexpr std::uint64_t kSpan = std::uint64_t{1} << 32;
  const std::uint64_t limit = kSpan - kSpan % bound;
  for (;;) {
    const std::optional<std::uint32_t> bits = next_bits();
    if (!bits) return std::nullopt;
    if (*bits < limit) return static_cast<std::uint32_t>(*bits % bound);
  }
}

}  // namespace glimrax
