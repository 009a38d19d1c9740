#include "system/standard_streams.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace glimrax {
namespace {

// True once `fd` takes bytes again, within `milliseconds` (-1: however long).
bool WaitForRoom(int fd, int milliseconds) {
  pollfd wanted{fd, POLLOUT, 0};
  for (;;) {
    const int ready = ::poll(&wanted, 1, milliseconds);
    if (ready > 0) return (wanted.revents & (POLLERR | POLLNVAL)) == 0;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

const EventFlag kHurried{1};

}  // namespace

void WriteAll(int fd, std::string_view bytes, const EventFlag* hurry) {
  while (!bytes.empty()) {
    const bool hurried = hurry != nullptr && *hurry != 0;
    // A pipe that shows room takes PIPE_BUF bytes without blocking.
    if (hurried && !WaitForRoom(fd, kLastWordsWaitMilliseconds)) return;
    const std::size_t chunk =
        hurried ? std::min<std::size_t>(bytes.size(), PIPE_BUF) : bytes.size();
    const ssize_t written = ::write(fd, bytes.data(), chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (!WaitForRoom(fd, hurried ? kLastWordsWaitMilliseconds : -1)) return;
        continue;
      }
      return;
    }
    if (written == 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void WriteAllInAHurry(int fd, std::string_view bytes) { WriteAll(fd, bytes, &kHurried); }

bool WriteInformation(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace glimrax
