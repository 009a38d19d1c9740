/*
 * Turns moments into hundredths of a second since midnight, converting an instant anew just when
 * its second differs from the one converted last.
 */
#include "gamefiles/clock.h"

namespace glimrax {
namespace {

constexpr long kNanosecondsPerHundredth = 10'000'000;

}  // namespace

std::uint32_t HundredthsOfDay(const LocalDateTime& moment) {
  // 01:02:03 and 4 hundredths gives ((1 * 60 + 2) * 60 + 3) * 100 + 4 = 372304.
  return static_cast<std::uint32_t>(
      ((moment.hour * 60 + moment.minute) * 60 + moment.second) * 100 + moment.hundredths);
}

std::uint32_t Clock::HundredthsOfDay() { return glimrax::HundredthsOfDay(Now()); }

LocalDateTime LocalTimeConverter::At(const timespec& instant) {
  if (instant.tv_sec != converted_second_) Convert(instant.tv_sec);
  LocalDateTime now = converted_;
  now.hundredths = static_cast<int>(instant.tv_nsec / kNanosecondsPerHundredth);
  return now;
}

std::uint32_t LocalTimeConverter::HundredthsOfDayAt(const timespec& instant) {
  if (instant.tv_sec != converted_second_) Convert(instant.tv_sec);
  return hundredths_of_day_ +
         static_cast<std::uint32_t>(instant.tv_nsec / kNanosecondsPerHundredth);
}

}  // namespace glimrax
