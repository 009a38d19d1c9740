// A clock that tells the moment a test sets, and optionally moves on by one
// hundredth of a second at every reading.
#pragma once

#include "gamefiles/clock.h"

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

 private:
  LocalDateTime moment_;
  int readings_ = 0;
};

}  // namespace glimrax::testing
