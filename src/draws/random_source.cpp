#include "draws/random_source.h"

namespace glimrax {

std::uint32_t DrawBelow(RandomSource& source, std::uint32_t bound) {
  if (bound <= 1) return 0;
  // Bits at and above the largest multiple of `bound` are drawn again: a
  // plain remainder would make the low results more likely.
  const std::uint64_t span = std::uint64_t{1} << 32;
  const std::uint64_t limit = span - span % bound;
  std::uint64_t bits;
  do {
    bits = source.NextBits();
  } while (bits >= limit);
  return static_cast<std::uint32_t>(bits % bound);
}

}  // namespace glimrax
