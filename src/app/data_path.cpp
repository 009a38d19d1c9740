/*
 * Turns the path argument into a prefix that file names can follow directly.
 */
#include "app/data_path.h"

#include <algorithm>

#include "gamefiles/event_log.h"
#include "gamefiles/message_record.h"
#include "gamefiles/player_record.h"
#include "gamefiles/ship_record.h"

namespace glimrax {
namespace {

template <std::size_t N>
constexpr std::size_t NameLength(const char (&/*name*/)[N]) {
  // The array size counts the closing null: "AB" gives 3 - 1 = 2.
  return N - 1;
}

constexpr std::size_t kLongestDataFileName =
    std::max({NameLength(kPlayerFileName), NameLength(kShipFileName), NameLength(kMessageFileName),
              NameLength(kEventLogName)});

}  // namespace

std::optional<std::string> BuildDataPath(std::string_view argument) {
  std::string path(argument);
  if (path.empty() || path.back() != '/') path += '/';
  // Checking the longest name here covers the three shorter ones too.
  if (path.size() + kLongestDataFileName > kMaxFileNameLength) return std::nullopt;
  return path;
}

}  // namespace glimrax
