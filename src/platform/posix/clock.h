// The POSIX clock: instants of the real-time clock turned into local time
// through the time zone.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

#include "system/clock.h"

namespace glimrax {

// Turns instants into local time. The generator's stirring asks for the time
// up to a thousand times per cloaked player, and a time-zone conversion costs
// far more than reading the clock, so the conversion of the last whole second
// is kept. The offset from UTC only ever changes on a whole second, so the
// kept conversion holds for every instant within that second.
class LocalTimeConverter {
 public:
  // Loads the local time zone, before the run opens any data file.
  LocalTimeConverter();

  LocalDateTime At(const timespec& instant);
  std::uint32_t HundredthsOfDayAt(const timespec& instant);

 private:
  // The costly part, once per second: the system's conversion.
  void Convert(time_t second);

  std::optional<time_t> converted_second_;
  LocalDateTime converted_{};
  std::uint32_t hundredths_of_day_ = 0;  // at the start of the converted second
};

// The system's clock: the real-time clock in local time, the monotonic
// clock and the pause. A reading that the system refuses is noted, and
// gives a moment of all zeros.
class PosixClock final : public Clock {
 public:
  LocalDateTime Now() override;
  std::uint32_t HundredthsOfDay() override;
  SystemError ReadingError() const override { return reading_error_; }
  std::uint64_t ElapsedMicros() override;
  void SleepForMicros(std::uint64_t micros) override;

 private:
  std::optional<timespec> Read();

  LocalTimeConverter converter_;
  SystemError reading_error_;
};

}  // namespace glimrax
