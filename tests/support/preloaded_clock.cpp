// A library that a test preloads into the program (LD_PRELOAD) to choose
// what the program's readings of the real-time clock give, as a system's
// clock could give them:
//   GLIMRAX_TEST_CLOCK=SECONDS  every reading is that second since 1970 (UTC)
//   GLIMRAX_TEST_CLOCK_FAILS=N:ERROR  the Nth reading and every one after it
//                                     fail with the system error number ERROR
// A second that the program's time cannot hold fails with EOVERFLOW, as the
// C library's own reading does. The other clocks are the system's.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace {

std::atomic<long> readings{0};

// The kernel's own reading, in the width of this build's time.
int SystemReading(clockid_t clock, timespec* now) {
#if defined(SYS_clock_gettime64)
  if constexpr (sizeof(now->tv_sec) == sizeof(std::int64_t)) {
    return static_cast<int>(::syscall(SYS_clock_gettime64, clock, now));
  }
#endif
  return static_cast<int>(::syscall(SYS_clock_gettime, clock, now));
}

int Fail(int error) {
  errno = error;
  return -1;
}

}  // namespace

// With 64-bit time on a 32-bit machine, the C library's header gives this
// function the name of its 64-bit reading, the one such a program calls.
extern "C" int clock_gettime(clockid_t clock, timespec* now) {
  if (clock != CLOCK_REALTIME) return SystemReading(clock, now);
  const long reading = ++readings;
  if (const char* failure = std::getenv("GLIMRAX_TEST_CLOCK_FAILS")) {
    char* rest = nullptr;
    const long first_failing = std::strtol(failure, &rest, 10);
    if (*rest == ':' && reading >= first_failing) return Fail(std::atoi(rest + 1));
  }
  const char* moment = std::getenv("GLIMRAX_TEST_CLOCK");
  if (moment == nullptr) return SystemReading(clock, now);
  const long long second = std::strtoll(moment, nullptr, 10);
  if (second > std::numeric_limits<time_t>::max()) return Fail(EOVERFLOW);
  now->tv_sec = static_cast<time_t>(second);
  now->tv_nsec = 0;
  return 0;
}
