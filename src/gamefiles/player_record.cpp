/*
 * Reads the name and changes the status word directly in the record's raw bytes, leaving the other
 * bytes alone.
 */
#include "gamefiles/player_record.h"

#include <algorithm>

#include "gamefiles/little_endian.h"

namespace glimrax {
namespace {

constexpr std::size_t kNameLengthOffset = 0;
constexpr std::size_t kNameOffset = 1;
constexpr std::size_t kStatusWordOffset = 92;

}  // namespace

std::string Name(const PlayerRecord& player) {
  // A length byte of 200 gives 125 characters, all that follows it in the record.
  const std::size_t length =
      std::min<std::size_t>(player.bytes[kNameLengthOffset], kPlayerRecordSize - kNameOffset);
  const auto* first = player.bytes.data() + kNameOffset;
  return std::string(first, first + length);
}

std::int16_t StatusWord(const PlayerRecord& player) {
  return ReadInt16(player.bytes, kStatusWordOffset);
}

void SetStatusWord(PlayerRecord& player, std::int16_t status) {
  WriteInt16(player.bytes, kStatusWordOffset, status);
}

// Exactly 2000 is not cloaked; 2001 is, and DropCloak turns it into 1.
bool IsCloaked(const PlayerRecord& player) { return StatusWord(player) > kCloakOffset; }

void DropCloak(PlayerRecord& player) {
  SetStatusWord(player, static_cast<std::int16_t>(StatusWord(player) - kCloakOffset));
}

}  // namespace glimrax
