/*
 * Decides whether bytes are the cut-off beginning of a message record or a failure line that this
 * program writes. The record tests compare each field only as far as the bytes reach;
 * IsRecordOfAKilledPost finds the page boundary first and passes on just the part before it. The
 * line tests read the player number, then rebuild that player's whole lines and compare. Nothing
 * here touches a file.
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

// The fields of a posted record after its text, as offsets.
constexpr std::size_t kToPlayerOffset = 1 + kMaxMessageTextLength;
constexpr std::size_t kSenderOffset = kToPlayerOffset + 2;
constexpr std::size_t kTimeOffset = kSenderOffset + 2;
// The time takes 12 bytes, its length byte and 11 characters.
constexpr std::size_t kDateOffset = kTimeOffset + 12;

// The forms of the stamps: '9' stands for any digit, '5' for a digit up to
// 5, '3' for one up to 3, '1' for 0 or 1, 'X' for A or P.
constexpr std::string_view kTimeForm =
    "\x0b"
    "19:59:59 XM";
// The length byte is a literal of its own, since a hex escape would also take in the digits that
// follow it.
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

// Bytes that end before or inside the form still fit, because only the positions present are
// compared.
bool FitsFormFrom(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view form) {
  for (std::size_t i = 0; i < form.size() && offset + i < bytes.size(); ++i) {
    if (!FitsForm(bytes[offset + i], form[i])) return false;
  }
  return true;
}

bool IsPlayerNumber(unsigned number) { return number >= kFirstPlayer && number <= kLastPlayer; }

// The length byte alone picks the text, so the texts must differ in length: of two equally long,
// only the first would be found.
const CloakFailureTexts* TextOfLength(std::size_t length) {
  for (const CloakFailureTexts& texts : kCloakFailureTexts) {
    if (texts.message.size() == length) return &texts;
  }
  return nullptr;
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view text) {
  // Only the common length is compared, so a cut text matches, and so do no bytes; a caller that
  // needs the whole text checks the size itself.
  const std::size_t compared = std::min(bytes.size(), text.size());
  return std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(compared),
                    text.begin(),
                    [](std::uint8_t byte, char c) { return byte == static_cast<std::uint8_t>(c); });
}

}  // namespace

bool IsStartOfPostedRecord(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > kMessageRecordSize) return false;
  const CloakFailureTexts* texts = TextOfLength(bytes[0]);
  if (texts == nullptr) return false;
  const std::size_t text_end = 1 + texts->message.size();
  if (!StartsWith(bytes.subspan(1), texts->message)) return false;
  for (std::size_t i = text_end; i < kToPlayerOffset && i < bytes.size(); ++i) {
    if (bytes[i] != 0) return false;
  }
  if (bytes.size() > kToPlayerOffset && !IsPlayerNumber(bytes[kToPlayerOffset])) return false;
  if (bytes.size() > kToPlayerOffset + 1 && bytes[kToPlayerOffset + 1] != 0) return false;
  const auto sender = static_cast<std::uint16_t>(kCloakFailureSender);
  if (bytes.size() > kSenderOffset && bytes[kSenderOffset] != (sender & 0xFF)) return false;
  if (bytes.size() > kSenderOffset + 1 && bytes[kSenderOffset + 1] != (sender >> 8)) return false;
  return FitsFormFrom(bytes, kTimeOffset, kTimeForm) && FitsFormFrom(bytes, kDateOffset, kDateForm);
}

bool IsRecordOfAKilledPost(std::span<const std::uint8_t> record, std::uint64_t offset) {
  // The first page boundary after the record's first byte: offset 4000 gives 4096, so 96 bytes
  // come before it, while offset 4096 gives 8192. A boundary exactly at the record's end cuts
  // nothing.
  const std::uint64_t boundary = (offset / kPageSize + 1) * kPageSize;
  if (record.size() != kMessageRecordSize || boundary >= offset + record.size()) return false;
  const auto written = static_cast<std::size_t>(boundary - offset);
  const auto zero = [](std::uint8_t byte) { return byte == 0; };
  return std::all_of(record.begin() + static_cast<std::ptrdiff_t>(written), record.end(), zero) &&
         (std::all_of(record.begin(), record.end(), zero) ||
          IsStartOfPostedRecord(record.first(written)));
}

std::optional<std::uint16_t> PlayerOfFailureLineStart(std::span<const std::uint8_t> bytes) {
  if (!StartsWith(bytes, kFailureLineStart) || bytes.size() < kFailureLineStart.size()) {
    return std::nullopt;
  }
  std::size_t at = kFailureLineStart.size();
  const std::size_t digits_start = at;
  unsigned number = 0;
  // Three digits at most are taken, so "1500" yields 150 and then fails on the missing " (" after
  // it.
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
  // An empty optional is unequal to every number, so a start that names no player is refused here
  // too.
  if (PlayerOfFailureLineStart(bytes) != number) return false;
  return std::any_of(
      kCloakFailureTexts.begin(), kCloakFailureTexts.end(), [&](const CloakFailureTexts& outcome) {
        const std::vector<std::uint8_t> logged = LoggedBytes(FailureLine(number, name, outcome));
        // Strictly shorter, so that a complete line is not taken for a remnant.
        return bytes.size() < logged.size() &&
               std::equal(bytes.begin(), bytes.end(), logged.begin());
      });
}

}  // namespace glimrax
