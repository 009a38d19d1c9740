// The local date and time of day: the random generator is seeded from the
// time of day and messages are stamped with the date and time. Tests give the
// program any moment through this seam.
#pragma once

#include <cstdint>

#include "system/system_error.h"

namespace glimrax {

struct LocalDateTime {
  int year = 0;        // four digits
  int month = 0;       // 1 to 12
  int day = 0;         // 1 to 31
  int hour = 0;        // 0 to 23
  int minute = 0;      // 0 to 59
  int second = 0;      // 0 to 59
  int hundredths = 0;  // 0 to 99
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Date and time from one reading, so the two always agree across midnight.
  virtual LocalDateTime Now() = 0;
  // The time of day alone, in hundredths of a second since midnight: what
  // the random generator is seeded from, up to a thousand times per player.
  virtual std::uint32_t HundredthsOfDay();
  // The system's error of the first reading of the date or the time of day
  // that failed, none while every one has succeeded (a clock that cannot
  // fail keeps this). A failed reading gives a moment of no meaning, so
  // nothing may follow from a reading before this has said none.
  virtual SystemError ReadingError() const;

  // Microseconds on a clock that never goes back, and a pause: what a wait
  // bounded in time (for the data folder's lock) counts with.
  virtual std::uint64_t ElapsedMicros() = 0;
  virtual void SleepForMicros(std::uint64_t micros) = 0;
};

// The time of day of `moment` in hundredths of a second since midnight.
std::uint32_t HundredthsOfDay(const LocalDateTime& moment);

}  // namespace glimrax
