// A player's record in twdata.dat: 126 bytes, of which the program reads the
// name and reads and writes the status word. Every other byte belongs to the
// host game and goes back to the file as it was read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "gamefiles/host_files.h"

namespace glimrax {

inline constexpr std::size_t kPlayerRecordSize = FactsOf(HostFile::kPlayers).record_size;
inline constexpr std::int16_t kCloakOffset = 2000;

struct PlayerRecord {
  std::array<std::uint8_t, kPlayerRecordSize> bytes{};
};

// The player's name as stored. A length byte that would run past the end of
// the record gives the characters up to the end of the record.
std::string Name(const PlayerRecord& player);

std::int16_t StatusWord(const PlayerRecord& player);
void SetStatusWord(PlayerRecord& player, std::int16_t status);

// A player is cloaked while the status word is above the cloak offset.
bool IsCloaked(const PlayerRecord& player);

// REQUIRES: IsCloaked(player). Gives back the status word without the cloak.
void DropCloak(PlayerRecord& player);

}  // namespace glimrax
