// Console bytes are written with no failure of their own: a console that is
// gone (a closed pipe, a hung-up terminal) must never stop a run.
#pragma once

#include <csignal>
#include <string_view>

namespace glimrax {

// How long the last words of a run that a signal ends wait for room, at a
// time: a reader who never reads must not hold the signal off.
inline constexpr int kLastWordsWaitMilliseconds = 1000;

// Writes all of `bytes` to `fd`, going on after interruptions and partial
// writes, and waiting for room when `fd` does not block (a full non-blocking
// pipe). Once `*hurry` is non-zero it waits at most
// kLastWordsWaitMilliseconds for room each time, and gives up after that.
// Gives up silently on any other error. Async-signal-safe.
void WriteAll(int fd, std::string_view bytes, const volatile std::sig_atomic_t* hurry = nullptr);

// WriteAll in a hurry from the start: for a signal handler.
void WriteAllInAHurry(int fd, std::string_view bytes);

}  // namespace glimrax
