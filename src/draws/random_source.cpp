#include "draws/random_source.h"

namespace glimrax {

RandomDraw DrawBelow(RandomSource& source, std::uint32_t bound) {
  if (bound <= 1) return {};
  // Bits at and above the largest multiple of `bound` are drawn again: a
  // plain remainder would make the low results more likely.
  const std::uint64_t span = std::uint64_t{1} << 32;
  const std::uint64_t limit = span - span % bound;
  RandomDraw bits;
  do {
    bits = source.NextBits();
    if (bits.error != 0) return bits;
  } while (bits.value >= limit);
  return RandomDraw{static_cast<std::uint32_t>(bits.value % bound), 0};
}

}  // namespace glimrax
