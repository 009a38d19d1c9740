// The Windows clock: the system's local time, read whole in one call.
#pragma once

#include <cstdint>

#include "system/clock.h"

namespace glimrax {

// The system's own local time: Windows keeps the zone and its changes, so
// one reading gives the date and time of day with no conversion to keep;
// the tick count and the pause.
class WindowsClock final : public Clock {
 public:
  LocalDateTime Now() override;
  std::uint64_t ElapsedMicros() override;
  void SleepForMicros(std::uint64_t micros) override;
};

}  // namespace glimrax
