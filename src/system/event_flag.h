// The flag through which a keyboard break or an ending event reaches the
// run: set by a signal handler on POSIX, by a console event's thread of the
// system's own on Windows, and read by the console between its writes. A
// lock-free atomic serves both: its operations are safe in a signal handler,
// and they hand the note from one thread to another.
#pragma once

#include <atomic>
#include <csignal>

namespace glimrax {

using EventFlag = std::atomic<std::sig_atomic_t>;
static_assert(EventFlag::is_always_lock_free);

}  // namespace glimrax
