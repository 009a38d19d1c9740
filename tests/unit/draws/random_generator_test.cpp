/*
 * Tests the clock-seeded generator against a clock whose time the test sets, so that the same time
 * must give the same draws. It covers the trivial bounds, which part of the time counts, stirring
 * against seeding, and the spread of the draws over many seeds.
 */
#include "draws/random_generator.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "fixed_clock.h"

namespace glimrax {
namespace {

using testing::FixedClock;

// A new generator each time keeps the state of an earlier sequence out of the comparison.
std::vector<std::uint32_t> DrawsAfterSeeding(FixedClock& clock, int count, std::uint32_t bound) {
  RandomGenerator generator(clock);
  generator.SeedFromClock();
  std::vector<std::uint32_t> draws;
  for (int i = 0; i < count; ++i) draws.push_back(generator.DrawBelow(bound));
  return draws;
}

TEST(RandomGenerator, BoundsZeroAndOneGiveZero) {
  FixedClock clock;
  RandomGenerator generator(clock);
  generator.SeedFromClock();
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(generator.DrawBelow(0), 0u);
    ASSERT_EQ(generator.DrawBelow(1), 0u);
  }
}

TEST(RandomGenerator, TheTimeOfDayAloneSetsTheState) {
  FixedClock clock({2023, 5, 3, 13, 7, 45, 12});
  const auto first = DrawsAfterSeeding(clock, 20, 1000);
  clock.Set({1999, 12, 31, 13, 7, 45, 12});  // another day, the same hundredth
  EXPECT_EQ(DrawsAfterSeeding(clock, 20, 1000), first);
  clock.Set({2023, 5, 3, 13, 7, 45, 13});
  EXPECT_NE(DrawsAfterSeeding(clock, 20, 1000), first);
}

TEST(RandomGenerator, StirringWithinOneHundredthGivesTheSameVerdict) {
  FixedClock clock({2023, 5, 3, 0, 0, 0, 0});
  RandomGenerator one(clock);
  RandomGenerator other(clock);
  // This generator is stirred without being seeded first, yet must draw as the seeded one does at
  // the same clock time.
  one.StirGenerator();
  other.SeedFromClock();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(one.DrawBelow(7), other.DrawBelow(7));
  EXPECT_GE(clock.readings(), 2);
}

// A chi-square test over many seeds and bounds.
TEST(RandomGenerator, DrawsAreUniform) {
  for (const std::uint32_t bound : {2u, 3u, 7u, 100u}) {
    std::vector<int> counts(bound, 0);
    // With 100 seeds this makes 200000 draws per bound; for 7, about 28571 are expected in each
    // count, and the limit is 1.5 * 6 + 20 = 29.
    const int draws_per_seed = 2000;
    int total = 0;
    for (int hundredths = 0; hundredths < 100; ++hundredths) {
      FixedClock clock({2023, 5, 3, 10, 0, 0, hundredths});
      for (const std::uint32_t draw : DrawsAfterSeeding(clock, draws_per_seed, bound)) {
        // Also keeps the index into counts in range, as a failed assertion leaves the test.
        ASSERT_LT(draw, bound);
        ++counts[draw];
        ++total;
      }
    }
    const double expected = static_cast<double>(total) / bound;
    double chi_square = 0;
    for (const int count : counts) chi_square += std::pow(count - expected, 2) / expected;
    // The 99.9th percentile of chi-square for bound - 1 degrees of freedom is
    // below 1.5 * (bound - 1) + 20 for these bounds.
    EXPECT_LT(chi_square, 1.5 * (bound - 1) + 20) << "bound " << bound;
  }
}

}  // namespace
}  // namespace glimrax
