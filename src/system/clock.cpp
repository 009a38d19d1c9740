/*
 * Turns a moment into hundredths since midnight, 23:59:59.99 giving 8,639,999, and supplies
 * Clock's default time of day and empty error.
 */
#include "system/clock.h"

namespace glimrax {

std::uint32_t HundredthsOfDay(const LocalDateTime& moment) {
  return static_cast<std::uint32_t>(
      ((moment.hour * 60 + moment.minute) * 60 + moment.second) * 100 + moment.hundredths);
}

std::uint32_t Clock::HundredthsOfDay() { return glimrax::HundredthsOfDay(Now()); }

SystemError Clock::ReadingError() const { return {}; }

}  // namespace glimrax
