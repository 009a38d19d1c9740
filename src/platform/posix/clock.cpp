// The clock's system part: the real-time and monotonic clocks, the pause,
// and the local time zone's conversion.
#include "platform/posix/clock.h"

#include <algorithm>

#include "platform/posix/system_error.h"

namespace glimrax {
namespace {

constexpr int kLastSecondOfMinute = 59;
constexpr long kNanosecondsPerHundredth = 10'000'000;

}  // namespace

LocalTimeConverter::LocalTimeConverter() {
  // The zone's file is read now, while file handles are free: glibc reads it
  // at the first conversion otherwise, and falls back to UTC, without a
  // word, when no handle is left by then.
  ::tzset();
}

std::uint64_t PosixClock::ElapsedMicros() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 +
         static_cast<std::uint64_t>(now.tv_nsec) / 1'000;
}

void PosixClock::SleepForMicros(std::uint64_t micros) {
  timespec pause{static_cast<time_t>(micros / 1'000'000),
                 static_cast<long>(micros % 1'000'000) * 1'000};
  // A signal that the run goes on after (a keyboard break, which the run
  // acts on later) shortens the pause; the wait counts its time anyway.
  ::nanosleep(&pause, nullptr);
}

void LocalTimeConverter::Convert(time_t second) {
  std::tm local{};
  ::localtime_r(&second, &local);
  // A zone that counts leap seconds (right/...) names one as second 60; the
  // host game's stamps and the generator's seed know seconds 0 to 59.
  const int seconds = std::min(local.tm_sec, kLastSecondOfMinute);
  converted_ = LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                             local.tm_hour,        local.tm_min,     seconds};
  hundredths_of_day_ = glimrax::HundredthsOfDay(converted_);
  converted_second_ = second;
}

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

// A program whose time is 32 bits wide gets EOVERFLOW from January 2038 on;
// a system may also refuse the real-time clock altogether.
std::optional<timespec> PosixClock::Read() {
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) == 0) return now;
  if (reading_error_.ok()) reading_error_ = LastPosixError();
  return std::nullopt;
}

LocalDateTime PosixClock::Now() {
  const std::optional<timespec> now = Read();
  return now ? converter_.At(*now) : LocalDateTime{};
}

std::uint32_t PosixClock::HundredthsOfDay() {
  const std::optional<timespec> now = Read();
  return now ? converter_.HundredthsOfDayAt(*now) : 0;
}

}  // namespace glimrax
