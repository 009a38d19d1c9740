// The clock's system part on Windows: the local time, the tick count and the
// pause.
#include "platform/windows/clock.h"

#include <windows.h>

#include <algorithm>

namespace glimrax {
namespace {

constexpr int kMillisecondsPerHundredth = 10;
constexpr std::uint64_t kMicrosecondsPerMillisecond = 1'000;

}  // namespace

LocalDateTime WindowsClock::Now() {
  SYSTEMTIME local{};
  ::GetLocalTime(&local);
  return LocalDateTime{local.wYear,
                       local.wMonth,
                       local.wDay,
                       local.wHour,
                       local.wMinute,
                       local.wSecond,
                       local.wMilliseconds / kMillisecondsPerHundredth};
}

std::uint64_t WindowsClock::ElapsedMicros() {
  return ::GetTickCount64() * kMicrosecondsPerMillisecond;
}

void WindowsClock::SleepForMicros(std::uint64_t micros) {
  // Sleep counts whole milliseconds; a pause never ends early by rounding down.
  const std::uint64_t milliseconds =
      (micros + kMicrosecondsPerMillisecond - 1) / kMicrosecondsPerMillisecond;
  ::Sleep(static_cast<DWORD>(std::min<std::uint64_t>(milliseconds, INFINITE - 1)));
}

}  // namespace glimrax
