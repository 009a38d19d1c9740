// A message waiting for a player in twsmf.dat: 186 bytes holding the text,
// the player it is for, a sender code, and the time and date of posting as
// the host game's texts ("01:07:45 PM", "11/11/35").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "gamefiles/host_files.h"
#include "system/clock.h"

namespace glimrax {

inline constexpr std::size_t kMessageRecordSize = FactsOf(HostFile::kMessages).record_size;
inline constexpr std::size_t kMaxMessageTextLength = 160;

// The fields of a record at their offsets: each text is a length byte and
// its characters; the player and the sender are 16-bit numbers.
inline constexpr std::size_t kTextOffset = 0;
inline constexpr std::size_t kToPlayerOffset = kTextOffset + 1 + kMaxMessageTextLength;
inline constexpr std::size_t kSenderOffset = kToPlayerOffset + 2;
inline constexpr std::size_t kTimeOffset = kSenderOffset + 2;
inline constexpr std::size_t kTimeTextLength = 11;
inline constexpr std::size_t kDateOffset = kTimeOffset + 1 + kTimeTextLength;
inline constexpr std::size_t kDateTextLength = 8;
static_assert(kDateOffset + 1 + kDateTextLength <= kMessageRecordSize);

struct MessageRecord {
  std::array<std::uint8_t, kMessageRecordSize> bytes{};
};

// Puts "0" in front of a text of exactly one character.
void ZeroPad(std::string& number_text);

// Hours on the twelve-hour clock, minutes and seconds: "hh:mm:ss AM".
std::string TimeText(const LocalDateTime& moment);

// Month, day and the last two digits of the year plus 12: "mm/dd/yy". The
// host game counts its years twelve ahead of the calendar.
std::string DateText(const LocalDateTime& moment);

// A record for `text` (cut to its first 160 characters) to `to_player` from
// `sender`, stamped with `moment`. Bytes after the end of each text are 0.
MessageRecord MakeMessageRecord(std::string_view text, std::int16_t to_player, std::int16_t sender,
                                const LocalDateTime& moment);

// The fields of a stored record.
std::string MessageText(const MessageRecord& record);
std::int16_t ToPlayer(const MessageRecord& record);
std::int16_t Sender(const MessageRecord& record);
std::string StoredTimeText(const MessageRecord& record);
std::string StoredDateText(const MessageRecord& record);

}  // namespace glimrax
