// Independent draws: a uniform draw below a bound from a source of random
// bits that owe nothing to the clock.
#pragma once

#include <cstdint>

#include "system/random_source.h"

namespace glimrax {

// A whole number from 0 to bound - 1 from `source`, each exactly equally
// likely; 0 for a bound of 0 or 1, as the clock-seeded generator gives. Or
// the source's error.
RandomDraw DrawBelow(RandomSource& source, std::uint32_t bound);

}  // namespace glimrax
