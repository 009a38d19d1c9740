// A ship's record in ShipFile.dat: 115 bytes, of which the program reads and
// writes only the cloak reserve, the ship's spare cloak activations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "gamefiles/host_files.h"

namespace glimrax {

inline constexpr std::size_t kShipRecordSize = FactsOf(HostFile::kShips).record_size;

struct ShipRecord {
  std::array<std::uint8_t, kShipRecordSize> bytes{};
};

std::int16_t CloakReserve(const ShipRecord& ship);
void SetCloakReserve(ShipRecord& ship, std::int16_t reserve);

}  // namespace glimrax
