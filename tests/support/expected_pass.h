// What a pass in which every cloaked player's cloak fails (prob 0 or 1) must
// leave behind, worked out from the host data alone: the record files, the
// log lines and the messages, in the order the pass meets the players.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_files.h"

namespace glimrax::testing {

struct ExpectedMessage {
  std::string text;
  std::int16_t to_player;
};

struct ExpectedPass {
  Bytes players;
  Bytes ships;
  std::vector<std::string> log_lines;
  std::vector<ExpectedMessage> messages;
};

// The outcome when players `first` to `last` are handled.
ExpectedPass ExpectEveryCloakToFail(const HostData& data, int first = 2, int last = 150);

// The log's lines, each of which must end in CR LF.
std::vector<std::string> LinesOf(const Bytes& log);

}  // namespace glimrax::testing
