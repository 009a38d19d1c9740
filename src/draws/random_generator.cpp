#include "draws/random_generator.h"

#include "draws/uniform_draw.h"

namespace glimrax {
namespace {

constexpr std::uint32_t kStirBound = 1000;

}  // namespace

RandomGenerator::RandomGenerator(Clock& clock) : clock_(clock) {}

void RandomGenerator::SeedFromClock() { state_ = clock_.HundredthsOfDay(); }

void RandomGenerator::StirGenerator() {
  SeedFromClock();
  const std::uint32_t reseeds = DrawBelow(kStirBound);
  for (std::uint32_t i = 0; i < reseeds; ++i) SeedFromClock();
}

// SplitMix64: every state, the few seeds of a day included, gives well-mixed
// output from the first draw on.
std::uint32_t RandomGenerator::Next() {
  state_ += 0x9E3779B97F4A7C15u;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
}

std::uint32_t RandomGenerator::DrawBelow(std::uint32_t bound) {
  if (bound <= 1) {
    Next();
    return 0;
  }
  return *UniformBelow(bound, [this]() -> std::optional<std::uint32_t> { return Next(); });
}

}  // namespace glimrax
