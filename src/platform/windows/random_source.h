// The system's random source on Windows: the system's preferred generator
// through BCryptGenRandom, which needs no opened algorithm.
#pragma once

#include "draws/batched_random_source.h"

namespace glimrax {

class WindowsRandomSource final : public BatchedRandomSource {
 protected:
  SystemError Fill(std::span<unsigned char, kBatchBytes> batch) override;
};

}  // namespace glimrax
