#include "gamefiles/clock.h"

namespace glimrax {

LocalDateTime LocalTimeConverter::At(const timespec& instant) {
  if (instant.tv_sec != converted_second_) {
    std::tm local{};
    ::localtime_r(&instant.tv_sec, &local);
    converted_ = LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                               local.tm_hour,        local.tm_min,     local.tm_sec};
    converted_second_ = instant.tv_sec;
  }
  LocalDateTime now = converted_;
  now.hundredths = static_cast<int>(instant.tv_nsec / 10'000'000);
  return now;
}

LocalDateTime SystemClock::Now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return converter_.At(now);
}

}  // namespace glimrax
