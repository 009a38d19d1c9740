// Whole writes to the standard streams. Console bytes are written with no
// failure of their own: a console that is gone (a closed pipe, a hung-up
// terminal) must never stop a run.
#pragma once

#include <string_view>

#include "system/event_flag.h"

namespace glimrax {

// The standard streams' numbers, the same on every system.
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// How long the last words of a run that a signal ends wait for room, at a
// time: a reader who never reads must not hold the signal off.
inline constexpr int kLastWordsWaitMilliseconds = 1000;

// Writes all of `bytes` to `fd`, going on after interruptions and partial
// writes, and waiting for room when `fd` does not block (a full non-blocking
// pipe). Once `*hurry` is non-zero it waits at most
// kLastWordsWaitMilliseconds for room each time, and gives up after that.
// Gives up silently on any other error. Async-signal-safe.
void WriteAll(int fd, std::string_view bytes, const EventFlag* hurry = nullptr);

// WriteAll in a hurry from the start: for a signal handler.
void WriteAllInAHurry(int fd, std::string_view bytes);

// Writes `text` whole on `fd`: true when every byte got there, so that help
// sent to a full disk or a closed pipe does not end with status 0.
bool WriteInformation(int fd, std::string_view text);

}  // namespace glimrax
