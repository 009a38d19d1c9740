// The local date and time of day: the random generator is seeded from the
// time of day and messages are stamped with the date and time. Tests give the
// program any moment through this seam.
#pragma once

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
};

class SystemClock final : public Clock {
 public:
  LocalDateTime Now() override;
};

}  // namespace glimrax
