// What the program writes into the host files for a cloak failure: a message
// to the player from the sender -3, and a log line: "Player #", the number,
// " (", the player's name and the ending. The texts differ for a cloak that
// drops and for one that a reserve unit brings back. Besides the pass, the
// mending of what a killed run left behind knows them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace glimrax {

struct CloakFailureTexts {
  std::string_view message;
  std::string_view line_ending;
};

inline constexpr CloakFailureTexts kCloakDropped{"~2Sir! Our Cloaks have failed!",
                                                 ") had cloaking failer"};
inline constexpr CloakFailureTexts kRecloaked{
    "~2Sensors indicate cloaking failer. Reactivating cloaking shield.",
    ") had cloaking failer. Recloaked."};
inline constexpr std::array<CloakFailureTexts, 2> kCloakFailureTexts = {kCloakDropped, kRecloaked};

inline constexpr std::string_view kFailureLineStart = "Player #";
inline constexpr std::int16_t kCloakFailureSender = -3;
inline constexpr std::uint16_t kFirstPlayer = 2;
inline constexpr std::uint16_t kLastPlayer = 150;

// The log line of a cloak failure of player `number`, named `name`.
inline std::string FailureLine(std::uint16_t number, std::string_view name,
                               const CloakFailureTexts& outcome) {
  return std::string(kFailureLineStart) + std::to_string(number) + " (" + std::string(name) +
         std::string(outcome.line_ending);
}

}  // namespace glimrax
