/*
 * Compares bytes with what the program itself would have written in their place, and changes no
 * file. For the message file, IsPartOfPostedRecord judges byte by byte, and the other two record
 * checks rest on it. For the log, PlayerOfFailureLineStart finds the player, and
 * IsStartOfFailureLine then compares with the complete lines for that player.
 */
#include "gamefiles/write_remains.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "gamefiles/cloak_failure_writes.h"
#include "gamefiles/event_log.h"
#include "gamefiles/message_record.h"

namespace glimrax {
namespace {

// The forms of the stamps: '9' stands for any digit, '5' for a digit up to
// 5, '3' for one up to 3, '1' for 0 or 1, 'X' for A or P.
constexpr std::string_view kTimeForm =
    "\x0b"
    "19:59:59 XM";
// The length byte has a literal of its own because a hex escape takes in every hex digit that
// follows it, here the "19" of the form.
constexpr std::string_view kDateForm =
    "\x08"
    "19/39/99";

bool FitsForm(std::uint8_t byte, char form) {
  const auto digit_up_to = [byte](char highest) { return byte >= '0' && byte <= highest; };
  switch (form) {
    case '9':
      return digit_up_to('9');
    case '5':
      return digit_up_to('5');
    case '3':
      return digit_up_to('3');
    case '1':
      return digit_up_to('1');
    case 'X':
      return byte == 'A' || byte == 'P';
    default:
      return byte == static_cast<std::uint8_t>(form);
  }
}

bool IsPlayerNumber(unsigned number) { return number >= kFirstPlayer && number <= kLastPlayer; }

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view text) {
  // Only the shorter length is compared, so bytes that end inside `text` match too; a caller that
  // needs all of `text` checks the size as well.
  const std::size_t compared = std::min(bytes.size(), text.size());
  return std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(compared),
                    text.begin(),
                    [](std::uint8_t byte, char c) { return byte == static_cast<std::uint8_t>(c); });
}

}  // namespace

bool IsPartOfPostedRecord(std::span<const std::uint8_t> part, std::size_t from) {
  // The size check also keeps the index into kDateForm in range: the date field starts at 177, and
  // its 9 bytes end with the record at 186.
  if (part.empty() || from + part.size() > kMessageRecordSize) return false;
  // The byte at record offset `at`, as a posted record of `text` has it.
  const auto fits = [&](const CloakFailureTexts& texts, std::size_t at, std::uint8_t byte) {
    const std::string_view text = texts.message;
    // Unsigned, so that the shift and mask give plain bytes: -3 is 0xFFFD, stored as FD and then
    // FF.
    const auto sender = static_cast<std::uint16_t>(kCloakFailureSender);
    if (at == 0) return byte == text.size();
    if (at <= text.size()) return byte == static_cast<std::uint8_t>(text[at - 1]);
    if (at < kToPlayerOffset) return byte == 0;
    if (at == kToPlayerOffset) return IsPlayerNumber(byte);
    // Player numbers end at 150 and fit in the low byte, so the high byte is 0.
    if (at == kToPlayerOffset + 1) return byte == 0;
    if (at == kSenderOffset) return byte == (sender & 0xFF);
    if (at == kSenderOffset + 1) return byte == (sender >> 8);
    if (at < kDateOffset) return FitsForm(byte, kTimeForm[at - kTimeOffset]);
    return FitsForm(byte, kDateForm[at - kDateOffset]);
  };
  // Each message is tried against the whole part, so a mixture of the two texts does not fit.
  return std::any_of(kCloakFailureTexts.begin(), kCloakFailureTexts.end(),
                     [&](const CloakFailureTexts& texts) {
                       for (std::size_t i = 0; i < part.size(); ++i) {
                         if (!fits(texts, from + i, part[i])) return false;
                       }
                       return true;
                     });
}

bool IsStartOfPostedRecord(std::span<const std::uint8_t> bytes) {
  return IsPartOfPostedRecord(bytes, 0);
}

bool IsRecordOfAnUnfinishedPost(std::span<const std::uint8_t> record, std::uint64_t offset) {
  if (record.size() != kMessageRecordSize || IsStartOfPostedRecord(record)) return false;
  // Record 22 starts at byte 4092, so its split is 4. A record that does not cross a boundary gets
  // its full size as split, and the second part is empty.
  const std::uint64_t boundary = NextPageBoundary(offset);
  const std::size_t split = boundary < offset + record.size()
                                ? static_cast<std::size_t>(boundary - offset)
                                : record.size();
  const auto zero = [](std::uint8_t byte) { return byte == 0; };
  const auto left_by_a_post = [&](std::span<const std::uint8_t> part, std::size_t from) {
    // Empty has to be accepted here, since IsPartOfPostedRecord refuses it and a record without a
    // split would then not be recognised.
    return part.empty() || std::all_of(part.begin(), part.end(), zero) ||
           IsPartOfPostedRecord(part, from);
  };
  return left_by_a_post(record.first(split), 0) && left_by_a_post(record.subspan(split), split);
}

std::optional<std::uint16_t> PlayerOfFailureLineStart(std::span<const std::uint8_t> bytes) {
  if (!StartsWith(bytes, kFailureLineStart) || bytes.size() < kFailureLineStart.size()) {
    return std::nullopt;
  }
  std::size_t at = kFailureLineStart.size();
  const std::size_t digits_start = at;
  unsigned number = 0;
  // Stopping after three digits keeps the number small and still refuses longer ones: "1500 (" is
  // read as 150, and the "0" left over is not " (".
  while (at < bytes.size() && at - digits_start < 3 && bytes[at] >= '0' && bytes[at] <= '9') {
    number = number * 10 + (bytes[at] - '0');
    ++at;
  }
  if (at == digits_start || bytes[digits_start] == '0' || !IsPlayerNumber(number)) {
    return std::nullopt;
  }
  if (bytes.size() < at + 2 || !StartsWith(bytes.subspan(at), " (")) return std::nullopt;
  return static_cast<std::uint16_t>(number);
}

bool IsStartOfFailureLine(std::span<const std::uint8_t> bytes, std::uint16_t number,
                          std::string_view name) {
  // An empty optional equals no number, so bytes that name no player fail here too. Past this line
  // they reach at least to " (".
  if (PlayerOfFailureLineStart(bytes) != number) return false;
  return std::any_of(
      kCloakFailureTexts.begin(), kCloakFailureTexts.end(), [&](const CloakFailureTexts& outcome) {
        const std::vector<std::uint8_t> logged = LoggedBytes(FailureLine(number, name, outcome));
        // Strictly shorter, so a complete line is not taken for a start, and the comparison stays
        // inside `logged`.
        return bytes.size() < logged.size() &&
               std::equal(bytes.begin(), bytes.end(), logged.begin());
      });
}

}  // namespace glimrax
