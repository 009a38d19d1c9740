/*
 * Builds host files in memory for tests: each record is filled with a pattern, then the fields a
 * test cares about are set over it. MakeHostData joins player and ship records in number order, so
 * a record's place in the file is its player's number, and adds the old messages. The same
 * arguments give the same bytes.
 */
#include "host_files.h"

#include <algorithm>
#include <map>
#include <span>

namespace glimrax::testing {
namespace {

// Depends on record, offset and file kind, so misplaced bytes tend to show: number 3, offset 10,
// salt 1 gives 93 + 70 + 1 = 164.
std::uint8_t PatternByte(int number, std::size_t offset, int salt) {
  return static_cast<std::uint8_t>((number * 31 + static_cast<int>(offset) * 7 + salt) & 0xFF);
}

void Append(Bytes& file, std::span<const std::uint8_t> record) {
  file.insert(file.end(), record.begin(), record.end());
}

}  // namespace

PlayerRecord MakePlayer(int number, const PlayerSetup& setup) {
  PlayerRecord player;
  for (std::size_t i = 0; i < player.bytes.size(); ++i) player.bytes[i] = PatternByte(number, i, 1);
  player.bytes[0] = static_cast<std::uint8_t>(setup.name.size());
  // Bytes after the name keep the pattern; the name must fit in the record, as the copy has no
  // limit.
  std::copy(setup.name.begin(), setup.name.end(), player.bytes.begin() + 1);
  SetStatusWord(player, setup.status);
  return player;
}

ShipRecord MakeShip(int number, std::int16_t reserve) {
  ShipRecord ship;
  for (std::size_t i = 0; i < ship.bytes.size(); ++i) ship.bytes[i] = PatternByte(number, i, 2);
  SetCloakReserve(ship, reserve);
  return ship;
}

Bytes MessageFileOf(int records) {
  Bytes file;
  for (int n = 0; n < records; ++n) {
    MessageRecord record =
        MakeMessageRecord("old message " + std::to_string(n), static_cast<std::int16_t>(n), 0,
                          LocalDateTime{2023, 1, 1, 8, 0, 0, 0});
    Append(file, record.bytes);
  }
  return file;
}

HostData MakeHostData(int count, const std::vector<std::pair<int, PlayerSetup>>& players,
                      int message_records) {
  // For a number given twice the first setup counts; numbers outside 0 to count - 1 are ignored.
  const std::map<int, PlayerSetup> chosen(players.begin(), players.end());
  HostData data;
  for (int n = 0; n < count; ++n) {
    const auto found = chosen.find(n);
    const PlayerSetup setup =
        found != chosen.end() ? found->second : PlayerSetup{"Player " + std::to_string(n), 100, 0};
    Append(data.players, MakePlayer(n, setup).bytes);
    Append(data.ships, MakeShip(n, setup.reserve).bytes);
  }
  data.messages = MessageFileOf(message_records);
  return data;
}

// Numbers start at 0 and the record must lie wholly in the file: size 126, number 3 gives bytes
// 378 to 503.
Bytes Record(const Bytes& file, std::size_t record_size, std::size_t number) {
  const auto first = file.begin() + static_cast<long>(number * record_size);
  return Bytes(first, first + static_cast<long>(record_size));
}

}  // namespace glimrax::testing
