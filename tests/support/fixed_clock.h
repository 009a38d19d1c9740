// A clock that tells the moment a test sets, whose elapsed time moves on
// only by the pauses taken, and whose readings fail from one that a test
// chooses on.
#pragma once

#include "system/clock.h"

namespace glimrax::testing {

class FixedClock final : public Clock {
 public:
  explicit FixedClock(LocalDateTime moment = {2023, 5, 3, 13, 7, 45, 0}) : moment_(moment) {}

  LocalDateTime Now() override {
    ++readings_;
    if (first_failing_ == 0 || readings_ < first_failing_) return moment_;
    if (reading_error_.ok()) reading_error_ = failure_;
    return {};
  }
  SystemError ReadingError() const override { return reading_error_; }
  void Set(const LocalDateTime& moment) { moment_ = moment; }
  // Reading number `first` (from 1) and every one after it fail with the
  // system error `error`.
  void FailFrom(int first, const SystemError& error) {
    first_failing_ = first;
    failure_ = error;
  }
  int readings() const { return readings_; }

  // Time passes only by the pauses that the program takes.
  std::uint64_t ElapsedMicros() override { return elapsed_micros_; }
  void SleepForMicros(std::uint64_t micros) override { elapsed_micros_ += micros; }

 private:
  LocalDateTime moment_;
  int readings_ = 0;
  int first_failing_ = 0;
  SystemError failure_;
  SystemError reading_error_;
  std::uint64_t elapsed_micros_ = 0;
};

}  // namespace glimrax::testing
