// The local date and time of day: the random generator is seeded from the
// time of day and messages are stamped with the date and time. Tests give the
// program any moment through this seam.
#pragma once

#include <cstdint>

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
  // The system's error number of the first reading of the date or the time
  // of day that failed, 0 while every one has succeeded. A failed reading
  // gives a moment of no meaning, so nothing may follow from a reading
  // before this has said 0.
  virtual int ReadingError() const;

  // Microseconds on a clock that never goes back, and a pause: what a wait
  // bounded in time (for the data folder's lock) counts with. Both are the
  // system's unless a test makes time pass by itself.
  virtual std::uint64_t ElapsedMicros();
  virtual void SleepForMicros(std::uint64_t micros);
};

// The time of day of `moment` in hundredths of a second since midnight.
std::uint32_t HundredthsOfDay(const LocalDateTime& moment);

// The system's clock is SystemClock, in each platform's part of the program.

}  // namespace glimrax
