#include "platform/posix/random_source.h"

#include <sys/random.h>

#include <cerrno>

#include "platform/posix/system_error.h"

namespace glimrax {

SystemError PosixRandomSource::Fill(std::span<unsigned char, kBatchBytes> batch) {
  ssize_t got;
  do {
    got = ::getrandom(batch.data(), batch.size(), 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return LastPosixError();
  // A whole batch always comes once the generator is seeded; a short one
  // is not taken as random.
  if (static_cast<std::size_t>(got) != batch.size()) return PosixError(EIO);
  return {};
}

}  // namespace glimrax
