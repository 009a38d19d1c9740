// A clock that tells the moment a test sets, and whose elapsed time moves on
// only by the pauses taken.
#pragma once

#include "system/clock.h"

namespace glimrax::testing {

class FixedClock final : public Clock {
 public:
  explicit FixedClock(LocalDateTime moment = {2023, 5, 3, 13, 7, 45, 0}) : moment_(moment) {}

  LocalDateTime Now() override {
    ++readings_;
    return moment_;
  }
  void Set(const LocalDateTime& moment) { moment_ = moment; }
  int readings() const { return readings_; }

  // Time passes only by the pauses that the program takes.
  std::uint64_t ElapsedMicros() override { return elapsed_micros_; }
  void SleepForMicros(std::uint64_t micros) override { elapsed_micros_ += micros; }

 private:
  LocalDateTime moment_;
  int readings_ = 0;
  std::uint64_t elapsed_micros_ = 0;
};

}  // namespace glimrax::testing
