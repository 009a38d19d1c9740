/*
 * Builds the bytes of a message record and reads its fields back. MakeMessageRecord starts from a
 * record of zeros and fills it through StoreText and WriteInt16; the reading functions go through
 * LoadText and ReadInt16 with the same offsets and TextField values, so both directions agree on
 * the layout.
 */
#include "gamefiles/message_record.h"

#include <algorithm>

#include "gamefiles/little_endian.h"

namespace glimrax {
namespace {

struct TextField {
  std::size_t offset;  // of the length byte
  std::size_t capacity;
};

constexpr TextField kTextField{kTextOffset, kMaxMessageTextLength};
constexpr TextField kTimeField{kTimeOffset, kTimeTextLength};
constexpr TextField kDateField{kDateOffset, kDateTextLength};

constexpr int kYearsAheadOfCalendar = 12;

void StoreText(MessageRecord& record, const TextField& field, std::string_view text) {
  // The cut keeps a long text out of the field behind it, and the length, at most 160, within its
  // one byte. Bytes after the text keep what the record held.
  const std::size_t length = std::min(text.size(), field.capacity);
  record.bytes[field.offset] = static_cast<std::uint8_t>(length);
  std::copy_n(text.begin(), length, record.bytes.begin() + static_cast<long>(field.offset) + 1);
}

std::string LoadText(const MessageRecord& record, const TextField& field) {
  // A length byte read from a file can exceed the field: 200 in the message text gives 160
  // characters, without running into the player number.
  const std::size_t length = std::min<std::size_t>(record.bytes[field.offset], field.capacity);
  const auto* first = record.bytes.data() + field.offset + 1;
  return std::string(first, first + length);
}

std::string TwoDigits(int number) {
  std::string text = std::to_string(number);
  ZeroPad(text);
  return text;
}

}  // namespace

void ZeroPad(std::string& number_text) {
  if (number_text.size() == 1) number_text.insert(0, 1, '0');
}

std::string TimeText(const LocalDateTime& moment) {
  const bool afternoon = moment.hour >= 12;
  int hours = moment.hour % 12;
  // Hours 0 and 12 both leave 0 and are shown as 12; hour 13 leaves 1 and gives "01" with PM.
  if (hours == 0) hours = 12;
  return TwoDigits(hours) + ":" + TwoDigits(moment.minute) + ":" + TwoDigits(moment.second) +
         (afternoon ? " PM" : " AM");
}

std::string DateText(const LocalDateTime& moment) {
  // 2023 becomes 2035 and is stored as "35"; 2088 becomes 2100 and, zero-padded, "00".
  const int host_year = moment.year + kYearsAheadOfCalendar;
  return TwoDigits(moment.month) + "/" + TwoDigits(moment.day) + "/" + TwoDigits(host_year % 100);
}

MessageRecord MakeMessageRecord(std::string_view text, std::int16_t to_player, std::int16_t sender,
                                const LocalDateTime& moment) {
  MessageRecord record;
  StoreText(record, kTextField, text);
  WriteInt16(record.bytes, kToPlayerOffset, to_player);
  WriteInt16(record.bytes, kSenderOffset, sender);
  StoreText(record, kTimeField, TimeText(moment));
  StoreText(record, kDateField, DateText(moment));
  return record;
}

std::string MessageText(const MessageRecord& record) { return LoadText(record, kTextField); }
std::int16_t ToPlayer(const MessageRecord& record) {
  return ReadInt16(record.bytes, kToPlayerOffset);
}
std::int16_t Sender(const MessageRecord& record) { return ReadInt16(record.bytes, kSenderOffset); }
std::string StoredTimeText(const MessageRecord& record) { return LoadText(record, kTimeField); }
std::string StoredDateText(const MessageRecord& record) { return LoadText(record, kDateField); }

}  // namespace glimrax
