#include "platform/posix/clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace glimrax {
namespace {

// Runs a test in a time zone with a summer time, and puts the old zone back.
class InTimeZone {
 public:
  explicit InTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~InTimeZone() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  InTimeZone(const InTimeZone&) = delete;
  InTimeZone& operator=(const InTimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

timespec Instant(time_t second, long hundredths) {
  return timespec{second, hundredths * 10'000'000};
}

// 2026-03-29 01:00:00 UTC: Berlin's clocks go from 02:00 to 03:00 local time.
constexpr time_t kSummerTimeStarts = 1774746000;
// 2026-10-25 01:00:00 UTC: from 03:00 back to 02:00.
constexpr time_t kSummerTimeEnds = 1792890000;

struct Expected {
  time_t second;
  long hundredths;
  int hour, minute, seconds, hundredths_shown;
};

TEST(LocalTimeConverter, FollowsTheOffsetAcrossEachChangeWhileReadingsFallInOneSecond) {
  const InTimeZone berlin("Europe/Berlin");
  LocalTimeConverter converter;
  const Expected readings[] = {
      {kSummerTimeStarts - 1, 0, 1, 59, 59, 0},
      {kSummerTimeStarts - 1, 50, 1, 59, 59, 50},
      {kSummerTimeStarts - 1, 99, 1, 59, 59, 99},
      {kSummerTimeStarts, 0, 3, 0, 0, 0},
      {kSummerTimeStarts, 1, 3, 0, 0, 1},
      {kSummerTimeEnds - 1, 99, 2, 59, 59, 99},
      {kSummerTimeEnds, 0, 2, 0, 0, 0},
      {kSummerTimeEnds + 3600, 42, 3, 0, 0, 42},
      // Back in time, as when the system clock is set back.
      {kSummerTimeStarts - 1, 10, 1, 59, 59, 10},
  };
  for (const Expected& reading : readings) {
    const timespec instant = Instant(reading.second, reading.hundredths);
    SCOPED_TRACE(std::to_string(reading.second) + "." + std::to_string(reading.hundredths));
    const LocalDateTime now = converter.At(instant);
    EXPECT_EQ(now.hour, reading.hour);
    EXPECT_EQ(now.minute, reading.minute);
    EXPECT_EQ(now.second, reading.seconds);
    EXPECT_EQ(now.hundredths, reading.hundredths_shown);
    EXPECT_EQ(static_cast<int>(converter.HundredthsOfDayAt(instant)),
              ((reading.hour * 60 + reading.minute) * 60 + reading.seconds) * 100 +
                  reading.hundredths_shown);
  }
}

TEST(LocalTimeConverter, GivesTheSameDateAndTimeAsTheSystemsConversion) {
  const InTimeZone berlin("Europe/Berlin");
  LocalTimeConverter converter;
  for (time_t second : {time_t{0}, time_t{951782400}, kSummerTimeEnds - 7200, time_t{4102444799}}) {
    std::tm local{};
    ::localtime_r(&second, &local);
    const LocalDateTime now = converter.At(Instant(second, 7));
    EXPECT_EQ(now.year, local.tm_year + 1900);
    EXPECT_EQ(now.month, local.tm_mon + 1);
    EXPECT_EQ(now.day, local.tm_mday);
    EXPECT_EQ(now.hour, local.tm_hour);
    EXPECT_EQ(now.minute, local.tm_min);
    EXPECT_EQ(now.second, local.tm_sec);
  }
}

// A zone that counts leap seconds shows the one at the end of 2016 as
// 23:59:60; a stamp or a seed must never hold a second 60.
TEST(LocalTimeConverter, KeepsALeapSecondWithinTheMinute) {
  if (::access("/usr/share/zoneinfo/right/UTC", R_OK) != 0) {
    GTEST_SKIP() << "no time zone that counts leap seconds (right/UTC of tzdata) here";
  }
  const InTimeZone right("right/UTC");
  // 2017-01-01 00:00:00 UTC in seconds without leap seconds; the zone counts
  // 26 before the one inserted just ahead of it.
  constexpr time_t kNewYear2017 = 1483228800;
  std::optional<time_t> leap;
  for (time_t second = kNewYear2017; second < kNewYear2017 + 40 && !leap; ++second) {
    std::tm local{};
    ::localtime_r(&second, &local);
    if (local.tm_sec == 60) leap = second;
  }
  ASSERT_TRUE(leap.has_value()) << "right/UTC shows no second 60 at the end of 2016";
  LocalTimeConverter converter;
  const LocalDateTime now = converter.At(Instant(*leap, 99));
  EXPECT_EQ(now.year, 2016);
  EXPECT_EQ(now.hour, 23);
  EXPECT_EQ(now.minute, 59);
  EXPECT_EQ(now.second, 59);
  EXPECT_EQ(converter.HundredthsOfDayAt(Instant(*leap, 99)), 8'639'999u);
}

}  // namespace
}  // namespace glimrax
