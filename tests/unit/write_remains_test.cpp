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

// MakeMessageRecord lays out the bytes, so the tests cut and alter what the program's own builder
// produces.
Bytes Posted(std::string_view text, std::int16_t to_player, const LocalDateTime& moment) {
  const MessageRecord record = MakeMessageRecord(text, to_player, kCloakFailureSender, moment);
  return Bytes(record.bytes.begin(), record.bytes.end());
}

// The whole record counts too, unlike a whole failure line; an empty span does not. Players 2 and
// 150 are the limits: the next test refuses 1 and 151.
TEST(WriteRemains, EveryFirstPartOfAPostedRecordIsOne) {
  const std::vector<Bytes> records = {
      Posted(kCloakDropped.message, 2, {2023, 5, 3, 0, 5, 9, 0}),
      Posted(kRecloaked.message, 150, {2088, 12, 31, 23, 59, 59, 99}),
  };
  for (const Bytes& record : records) {
    for (std::size_t length = 1; length <= record.size(); ++length) {
      EXPECT_TRUE(IsStartOfPostedRecord(std::span(record).first(length))) << length;
    }
  }
  EXPECT_FALSE(IsStartOfPostedRecord({}));
}

// Each case alters one byte at a fixed offset. The time text starts at 166, so its minutes start
// at 169 and the P of PM is at 175; the date text starts at 178, with its first slash at 180.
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
    // A cut right after the changed byte must fail as well: an hour that starts with 2 is refused
    // before its second digit is there.
    EXPECT_FALSE(IsStartOfPostedRecord(std::span(changed).first(c.offset + 1))) << c.what;
    // Offset 0 would leave an empty span, which does not count as a start.
    if (c.offset > 0) {
      EXPECT_TRUE(IsStartOfPostedRecord(std::span(changed).first(c.offset))) << c.what;
    }
  }
}

// The name in the outer parentheses may be empty, hold parentheses itself or have bytes above 127,
// so the first closing one need not end it.
TEST(WriteRemains, EveryFirstPartOfAFailureLineButTheWholeIsOne) {
  const std::string lines[] = {
      "Player #2 () had cloaking failer\r\n",
      "Player #150 (A (b) c) had cloaking failer. Recloaked.\r\n",
      "Player #99 (" + std::string(125, '\xfe') + ") had cloaking failer\r\n",
  };
  for (const std::string& line : lines) {
    const Bytes bytes(line.begin(), line.end());
    // The longest cut ends in the CR, without its LF.
    for (std::size_t length = 1; length < bytes.size(); ++length) {
      EXPECT_TRUE(IsStartOfFailureLine(std::span(bytes).first(length))) << line << length;
    }
    EXPECT_FALSE(IsStartOfFailureLine(bytes)) << "a whole line is no remains: " << line;
  }
  EXPECT_FALSE(IsStartOfFailureLine({}));
}

}  // namespace
}  // namespace glimrax
