// What counts as the start of a record or line that a killed run cut: every
// first part of what the program writes, and nothing that differs from it in
// any byte.
#include "gamefiles/write_remains.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamefiles/cloak_failure_writes.h"
#include "gamefiles/message_record.h"
#include "host_files.h"

namespace glimrax {
namespace {

using testing::Bytes;

// Builds the bytes with the program's own record maker and the sender of cloak failures, so the
// tests follow what is really posted.
Bytes Posted(std::string_view text, std::int16_t to_player, const LocalDateTime& moment) {
  const MessageRecord record = MakeMessageRecord(text, to_player, kCloakFailureSender, moment);
  return Bytes(record.bytes.begin(), record.bytes.end());
}

TEST(WriteRemains, EveryFirstPartOfAPostedRecordIsOne) {
  const std::vector<Bytes> records = {
      Posted(kCloakDropped.message, 2, {2023, 5, 3, 0, 5, 9, 0}),
      Posted(kRecloaked.message, 150, {2088, 12, 31, 23, 59, 59, 99}),
  };
  // Each length from one byte to the full 186 must be accepted. The complete record counts here,
  // unlike the complete failure line further down, and an empty span does not.
  for (const Bytes& record : records) {
    for (std::size_t length = 1; length <= record.size(); ++length) {
      EXPECT_TRUE(IsStartOfPostedRecord(std::span(record).first(length))) << length;
    }
  }
  EXPECT_FALSE(IsStartOfPostedRecord({}));
}

// Each case changes one byte of a good record. Players 2 to 150 can be addressed, so 1 and 151 are
// refused, and a high byte of 1 would make player 12 into 268.
TEST(WriteRemains, ARecordThatDiffersInAnyFieldIsNoPostedOne) {
  const Bytes posted = Posted(kCloakDropped.message, 12, {2023, 11, 11, 13, 7, 45, 0});
  const struct {
    const char* what;
    std::size_t offset;
    std::uint8_t byte;
  } cases[] = {
      {"another text length", 0, 29},
      {"another text", 5, 'x'},
      {"bytes after the text", 40, 1},
      {"player 1", 161, 1},
      {"player 151", 161, 151},
      {"a high byte in the player", 162, 1},
      {"another sender", 163, 0xFE},
      {"time length", 165, 10},
      {"hour 2x", 166, '2'},
      {"minute 6x", 169, '6'},
      {"no AM or PM", 175, 'Q'},
      {"date length", 177, 9},
      {"day 4x", 181, '4'},
      {"no slash", 180, '-'},
  };
  for (const auto& c : cases) {
    Bytes changed = posted;
    changed[c.offset] = c.byte;
    EXPECT_FALSE(IsStartOfPostedRecord(changed)) << c.what;
    // The part ending with the changed byte must fail and the part ending just before it must
    // pass. Together they show that this byte is the cause, and that a cut record is judged by
    // what is there.
    EXPECT_FALSE(IsStartOfPostedRecord(std::span(changed).first(c.offset + 1))) << c.what;
    if (c.offset > 0) {
      EXPECT_TRUE(IsStartOfPostedRecord(std::span(changed).first(c.offset))) << c.what;
    }
  }
}

// The name is passed as the player record holds it, but the line has '?' for its control
// characters: "A\rB\x1a" is matched as "A?B?". Bytes of 0xFE stay as they are.
TEST(WriteRemains, EveryFirstPartOfAFailureLineFromItsNameOnButTheWholeIsOne) {
  const struct {
    std::uint16_t number;
    std::string name;
    std::string line;  // as the log holds it
  } lines[] = {
      {2, "", "Player #2 () had cloaking failer\r\n"},
      {150, "A (b) c", "Player #150 (A (b) c) had cloaking failer. Recloaked.\r\n"},
      {99, std::string(125, '\xfe'),
       "Player #99 (" + std::string(125, '\xfe') + ") had cloaking failer\r\n"},
      {7, "A\rB\x1a", "Player #7 (A?B?) had cloaking failer\r\n"},
  };
  for (const auto& l : lines) {
    const Bytes bytes(l.line.begin(), l.line.end());
    // Finds the first " (", which comes before any bracket in the name, and counts through it. For
    // player 2 that is "Player #2 (", 11 bytes; anything shorter does not yet show whose line it
    // is.
    const std::size_t shortest = l.line.find(" (") + 2;
    for (std::size_t length = 0; length < bytes.size(); ++length) {
      EXPECT_EQ(IsStartOfFailureLine(std::span(bytes).first(length), l.number, l.name),
                length >= shortest)
          << l.line << length;
    }
    EXPECT_FALSE(IsStartOfFailureLine(bytes, l.number, l.name))
        << "a whole line is no remains: " << l.line;
  }
}

// The host game's lines that start as a failure line does, or a failure line
// of a player under another name, are not the program's.
TEST(WriteRemains, ALineThatMerelyStartsLikeAFailureLineIsNone) {
  const struct {
    std::string bytes;
    std::uint16_t number;
    std::string name;
  } cases[] = {
      {"Player #17 (Captain Korath) docked at the rim station", 17, "Captain Korath"},
      {"Player #88 (Baron Velion) was destroyed by Player #9", 88, "Baron Velion"},
      {"Player #12", 12, "Bo"},
      {"Player #5 (Bob) had cloaking failer\r", 5, "Ann"},
      {"Player #5 (Ann) had cloaking failer\r", 6, "Ann"},
      {"Player #5 (Ann) had cloaking failer\r\n", 5, "Ann"},
      {"Player #5 (Ann) had cloaking failer.\r", 5, "Ann"},
      {"Player #05 (Ann) had", 5, "Ann"},
      {"Player #5 (A\rn) had", 5, "A\rn"},
  };
  // Number and name must both match, the number without a leading zero. A full stop is accepted
  // only as the start of " Recloaked.", so one followed by a carriage return fails, as does a raw
  // carriage return where the log would hold '?'.
  for (const auto& c : cases) {
    const Bytes bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_FALSE(IsStartOfFailureLine(bytes, c.number, c.name)) << c.bytes;
  }
}

// Gives the number once the opening bracket has been reached, without looking at the name behind
// it. Only 2 to 150 are players, and "07" is refused because the program writes no leading zeros.
TEST(WriteRemains, TheStartOfAFailureLineNamesItsPlayer) {
  const struct {
    std::string bytes;
    std::optional<std::uint16_t> player;
  } cases[] = {
      {"Player #2 (", 2},
      {"Player #150 (Bo) had", 150},
      {"Player #17 (Captain", 17},
      {"Player #1 (", std::nullopt},
      {"Player #151 (", std::nullopt},
      {"Player #07 (", std::nullopt},
      {"Player #12", std::nullopt},
      {"Player #12 ", std::nullopt},
      {"Player #12x(", std::nullopt},
      {"Player #", std::nullopt},
      {"Game over", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const Bytes bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(PlayerOfFailureLineStart(bytes), c.player) << c.bytes;
  }
}

}  // namespace
}  // namespace glimrax
