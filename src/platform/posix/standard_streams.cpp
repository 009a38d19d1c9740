#include "system/standard_streams.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/posix/interrupted_calls.h"

namespace glimrax {
namespace {

// True once `fd` takes bytes again, within `milliseconds` (-1: however long).
bool WaitForRoom(int fd, int milliseconds) {
  pollfd wanted{fd, POLLOUT, 0};
  const int ready = RetryOnInterrupt([&] { return ::poll(&wanted, 1, milliseconds); });
  return ready > 0 && (wanted.revents & (POLLERR | POLLNVAL)) == 0;
}

// The one whole write of the POSIX tree: all of `bytes` to `fd`, going on
// after partial writes and interruptions. Where `fd` does not block and is
// full, it waits for room when `wait_for_room`, else gives up. Once `*hurry`
// is non-zero it writes at most what a pipe takes at once, and waits at most
// kLastWordsWaitMilliseconds for room each time. True when every byte got
// there; gives up on any other error.
bool WriteWhole(int fd, std::string_view bytes, const EventFlag* hurry, bool wait_for_room) {
  while (!bytes.empty()) {
    const bool hurried = hurry != nullptr && *hurry != 0;
    // A pipe that shows room takes PIPE_BUF bytes without blocking.
    if (hurried && !WaitForRoom(fd, kLastWordsWaitMilliseconds)) return false;
    const std::size_t chunk =
        hurried ? std::min<std::size_t>(bytes.size(), PIPE_BUF) : bytes.size();
    const ssize_t written = ::write(fd, bytes.data(), chunk);
    if (written < 0) {
      // Not a plain retry: the signal that interrupted the write may be the
      // one that makes the rest of it hurry.
      if (errno == EINTR) continue;
      const bool full = errno == EAGAIN || errno == EWOULDBLOCK;
      if (full && wait_for_room && WaitForRoom(fd, hurried ? kLastWordsWaitMilliseconds : -1)) {
        continue;
      }
      return false;
    }
    if (written == 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

const EventFlag kHurried{1};

}  // namespace

void WriteAll(int fd, std::string_view bytes, const EventFlag* hurry) {
  static_cast<void>(WriteWhole(fd, bytes, hurry, true));
}

void WriteAllInAHurry(int fd, std::string_view bytes) { WriteAll(fd, bytes, &kHurried); }

bool WriteInformation(int fd, std::string_view text) {
  return WriteWhole(fd, text, nullptr, false);
}

}  // namespace glimrax
