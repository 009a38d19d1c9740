// A ship's record in ShipFile.dat: 115 bytes, of which the program reads and
// writes only the cloak reserve, the ship's spare cloak activations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace glimrax {

inline constexpr char kShipFileName[] = "ShipFile.dat";
inline constexpr std::size_t kShipRecordSize = 115;

struct ShipRecord {
  std::array<std::uint8_t, kShipRecordSize> bytes{};
};

std::int16_t CloakReserve(const ShipRecord& ship);
void SetCloakReserve(ShipRecord& ship, std::int16_t reserve);

}  // namespace glimrax
