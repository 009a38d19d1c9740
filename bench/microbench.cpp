// The costs that a run repeats most: a stir seeds the generator up to a
// thousand times per cloaked player, every draw goes through DrawBelow, and
// every log line starts with a search of the log's last bytes for the end
// mark.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <span>

#include "draws/random_generator.h"
#include "gamefiles/event_log.h"
#include "platform/posix/clock.h"

namespace {

class FixedClock final : public glimrax::Clock {
 public:
  glimrax::LocalDateTime Now() override { return {2026, 12, 22, 13, 45, 7, 31}; }
  std::uint64_t ElapsedMicros() override { return 0; }
  void SleepForMicros(std::uint64_t /*micros*/) override {}
};

void SeedFromClockOnSystemClock(benchmark::State& state) {
  glimrax::PosixClock clock;
  glimrax::RandomGenerator generator(clock);
  for (auto _ : state) {
    generator.SeedFromClock();
    benchmark::DoNotOptimize(generator);
  }
}
BENCHMARK(SeedFromClockOnSystemClock);

void DrawBelowBound(benchmark::State& state) {
  FixedClock clock;
  glimrax::RandomGenerator generator(clock);
  generator.SeedFromClock();
  const auto bound = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(generator.DrawBelow(bound));
}
BENCHMARK(DrawBelowBound)->Arg(2)->Arg(100)->Arg(32767)->Arg(0);

// A full window of log text, as the end of a long log holds it.
std::array<std::uint8_t, glimrax::kEndMarkWindow> LogTextWindow() {
  constexpr char kLine[] = "Player #88 (Baron Velion) had cloaking failer\r\n";
  std::array<std::uint8_t, glimrax::kEndMarkWindow> window{};
  for (std::size_t i = 0; i < window.size(); ++i) {
    window[i] = static_cast<std::uint8_t>(kLine[i % (sizeof kLine - 1)]);
  }
  return window;
}

void FindEndMarkWithoutMark(benchmark::State& state) {
  auto window = LogTextWindow();
  for (auto _ : state) {
    benchmark::DoNotOptimize(window);
    benchmark::DoNotOptimize(glimrax::FindEndMark(window));
  }
}
BENCHMARK(FindEndMarkWithoutMark);

void FindEndMarkWithMarkAtEnd(benchmark::State& state) {
  auto window = LogTextWindow();
  window.back() = glimrax::kEndOfFileMark;
  for (auto _ : state) {
    benchmark::DoNotOptimize(window);
    benchmark::DoNotOptimize(glimrax::FindEndMark(window));
  }
}
BENCHMARK(FindEndMarkWithMarkAtEnd);

}  // namespace
