#include "platform/posix/random_source.h"

#include <sys/random.h>

#include <cerrno>

#include "platform/posix/interrupted_calls.h"
#include "platform/posix/system_error.h"

namespace glimrax {

SystemError PosixRandomSource::Fill(std::span<unsigned char, kBatchBytes> batch) {
  const ssize_t got =
      RetryOnInterrupt([&batch] { return ::getrandom(batch.data(), batch.size(), 0); });
  if (got < 0) return LastPosixError();
  // A whole batch always comes once the generator is seeded; a short one
  // is not taken as random.
  if (static_cast<std::size_t>(got) != batch.size()) return PosixError(EIO);
  return {};
}

}  // namespace glimrax
