/*
 * Gets and sets one signed 16-bit field inside the raw record bytes, so both functions must share
 * the same offset.
 */
#include "gamefiles/ship_record.h"

#include "gamefiles/little_endian.h"

namespace glimrax {
namespace {

constexpr std::size_t kCloakReserveOffset = 87;

}  // namespace

std::int16_t CloakReserve(const ShipRecord& ship) {
  return ReadInt16(ship.bytes, kCloakReserveOffset);
}

void SetCloakReserve(ShipRecord& ship, std::int16_t reserve) {
  WriteInt16(ship.bytes, kCloakReserveOffset, reserve);
}

}  // namespace glimrax
