// The system's random source on POSIX, getrandom(2): the kernel's generator.
// Prepare waits, as getrandom does, until the generator has been seeded once
// after boot; it fails with ENOSYS on a kernel without the call, or with the
// error of a system-call filter that refuses it. getrandom promises that a
// batch of up to 256 bytes comes whole, uninterrupted, once it has worked.
#pragma once

#include "draws/batched_random_source.h"

namespace glimrax {

class PosixRandomSource final : public BatchedRandomSource {
 protected:
  SystemError Fill(std::span<unsigned char, kBatchBytes> batch) override;
};

}  // namespace glimrax
