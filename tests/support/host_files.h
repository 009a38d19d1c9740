// Data folders for tests, built from the host files' layouts: player and ship
// records with chosen names, status words and reserves, message files of n
// records, and the names the program gives the files in a data path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamefiles/message_record.h"
#include "gamefiles/player_record.h"
#include "gamefiles/ship_record.h"

namespace glimrax::testing {

using Bytes = std::vector<std::uint8_t>;

struct PlayerSetup {
  std::string name;
  std::int16_t status = 0;
  std::int16_t reserve = 0;
};

// A player record whose bytes outside the named fields follow a pattern
// unique to `number`, so that a test sees any byte that moved or changed.
PlayerRecord MakePlayer(int number, const PlayerSetup& setup);
ShipRecord MakeShip(int number, std::int16_t reserve);

// Files of `count` records; player n uncloaked ("Player n", status 100)
// unless `players` says otherwise for n.
struct HostData {
  Bytes players;
  Bytes ships;
  Bytes messages;
};
HostData MakeHostData(int count, const std::vector<std::pair<int, PlayerSetup>>& players,
                      int message_records = 3);

Bytes Record(const Bytes& file, std::size_t record_size, std::size_t number);
Bytes MessageFileOf(int records);

}  // namespace glimrax::testing
