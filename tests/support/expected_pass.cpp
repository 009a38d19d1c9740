/*
 * Works out from the host data what a pass must leave when every cloak fails, and splits a real
 * log into lines to compare with it. ExpectEveryCloakToFail reads each player's status and reserve
 * from the untouched input and writes changes to copies, adding one message and one log line per
 * failure in player order. Its offsets and texts are written out here, so an error in the
 * program's own accessors cannot hide itself.
 */
#include "expected_pass.h"

#include <algorithm>

namespace glimrax::testing {
namespace {

// Worked out independently of the program's own accessors.
std::int16_t Int16At(const Bytes& bytes, std::size_t offset) {
  // Low byte first: D1 07 gives 0x07D1, which is 2001.
  return static_cast<std::int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

void PutInt16At(Bytes& bytes, std::size_t offset, std::int16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

ExpectedPass ExpectEveryCloakToFail(const HostData& data, int first, int last) {
  ExpectedPass expected{data.players, data.ships, {}, {}};
  for (int p = first; p <= last; ++p) {
    const std::size_t player_at = static_cast<std::size_t>(p) * 126;
    const std::size_t ship_at = static_cast<std::size_t>(p) * 115;
    // Stops at the first player without a whole record in both files; later ones lie further on
    // still. With 151 records, player 150 ends exactly at byte 19026 and is included.
    if (player_at + 126 > data.players.size() || ship_at + 115 > data.ships.size()) break;
    const std::int16_t status = Int16At(data.players, player_at + 92);
    const std::int16_t reserve = Int16At(data.ships, ship_at + 87);
    if (status <= 2000 || reserve < 0) continue;
    // The name's first byte is its length; the cap of 125 keeps the copy inside the 126-byte
    // record.
    const std::size_t name_length = std::min<std::size_t>(data.players[player_at], 125);
    const std::string name(data.players.begin() + static_cast<long>(player_at) + 1,
                           data.players.begin() + static_cast<long>(player_at + 1 + name_length));
    std::string line = "Player #" + std::to_string(p) + " (" + name;
    if (reserve == 0) {
      PutInt16At(expected.players, player_at + 92, static_cast<std::int16_t>(status - 2000));
      expected.messages.push_back({"~2Sir! Our Cloaks have failed!", static_cast<std::int16_t>(p)});
      line += ") had cloaking failer";
    } else {
      PutInt16At(expected.ships, ship_at + 87, static_cast<std::int16_t>(reserve - 1));
      expected.messages.push_back(
          {"~2Sensors indicate cloaking failer. Reactivating cloaking shield.",
           static_cast<std::int16_t>(p)});
      line += ") had cloaking failer. Recloaked.";
    }
    expected.log_lines.push_back(line);
  }
  return expected;
}

std::vector<std::string> LinesOf(const Bytes& log) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < log.size(); ++i) {
    // Only CR followed by LF ends a line; a lone CR or LF stays in the text, where a comparison
    // shows it.
    if (log[i] == '\r' && i + 1 < log.size() && log[i + 1] == '\n') {
      lines.push_back(line);
      line.clear();
      ++i;
    } else {
      line += static_cast<char>(log[i]);
    }
  }
  if (!line.empty()) lines.push_back(line + "<no line end>");
  return lines;
}

}  // namespace glimrax::testing
