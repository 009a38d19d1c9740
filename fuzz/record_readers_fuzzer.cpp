// The record readers and writers on records of any bytes. Each record lives
// on the heap in a block of exactly its size, so that ASan stops any access
// past its last byte; every accessor is held to the layout: which bytes it
// reads, and that a change touches its own field's bytes and no others.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "file_by_path.h"
#include "fixed_clock.h"
#include "gamefiles/message_file.h"
#include "gamefiles/message_record.h"
#include "gamefiles/player_record.h"
#include "gamefiles/record_file.h"
#include "gamefiles/ship_record.h"
#include "gamefiles/write_remains.h"
#include "memory_file_system.h"
#include "require.h"

namespace {

using glimrax::testing::Bytes;

// make_unique value-initializes the record before the copy. ConsumeBytes returns fewer bytes than
// asked once the input runs low, so the copy goes by the length of `bytes` and the rest of the
// record keeps its initial value.
template <typename Record>
std::unique_ptr<Record> Fill(FuzzedDataProvider& input) {
  auto record = std::make_unique<Record>();
  const Bytes bytes = input.ConsumeBytes<std::uint8_t>(record->bytes.size());
  std::copy(bytes.begin(), bytes.end(), record->bytes.begin());
  return record;
}

// Low byte first: D0 07 gives 0x07D0 = 2000, and FD FF gives 0xFFFD, which the cast turns into -3.
// The caller keeps offset + 1 inside the span.
std::int16_t LittleEndianAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// The byte at `offset` is the length and the text follows it. A length above `capacity` is cut to
// it: 200 with a capacity of 125 yields the 125 characters after the length byte, so a wild length
// never leads past the field.
std::string TextAt(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t capacity) {
  const std::size_t length = std::min<std::size_t>(bytes[offset], capacity);
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset) + 1,
                     bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1 + length));
}

// True when `before` and `after` differ nowhere outside [first, first + 2).
bool OnlyFieldChanged(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after,
                      std::size_t first) {
  // Both spans must have the same length, since the loop runs over `before` and indexes `after`
  // with it. A setter that writes the value already there passes too; callers check the new value
  // on their own.
  for (std::size_t i = 0; i < before.size(); ++i) {
    if ((i < first || i >= first + 2) && before[i] != after[i]) return false;
  }
  return true;
}

void CheckPlayer(FuzzedDataProvider& input) {
  const auto player = Fill<glimrax::PlayerRecord>(input);
  const auto& bytes = player->bytes;
  // The name's capacity reaches to the record's last byte, across the status word at 92 and 93. A
  // length above 91 therefore takes status bytes into the name.
  Require(glimrax::Name(*player) == TextAt(bytes, 0, 125));
  const std::int16_t status = LittleEndianAt(bytes, 92);
  Require(glimrax::StatusWord(*player) == status);
  // The bound is strict: 2000 is not cloaked, 2001 is.
  Require(glimrax::IsCloaked(*player) == (status > 2000));

  // DropCloak is tried on cloaked players only, where taking off 2000 leaves 1 (from 2001) up to
  // 30767 (from 32767). It works on a copy, because `bytes` refers to the original and serves as
  // the picture before the change.
  if (glimrax::IsCloaked(*player)) {
    auto dropped = std::make_unique<glimrax::PlayerRecord>(*player);
    glimrax::DropCloak(*dropped);
    Require(OnlyFieldChanged(bytes, dropped->bytes, 92));
    Require(glimrax::StatusWord(*dropped) == status - 2000);
  }
  auto changed = std::make_unique<glimrax::PlayerRecord>(*player);
  const auto new_status = input.ConsumeIntegral<std::int16_t>();
  glimrax::SetStatusWord(*changed, new_status);
  Require(OnlyFieldChanged(bytes, changed->bytes, 92));
  Require(glimrax::StatusWord(*changed) == new_status);
}

void CheckShip(FuzzedDataProvider& input) {
  const auto ship = Fill<glimrax::ShipRecord>(input);
  Require(glimrax::CloakReserve(*ship) == LittleEndianAt(ship->bytes, 87));
  auto changed = std::make_unique<glimrax::ShipRecord>(*ship);
  // Any 16-bit value, negative ones included, must come back unchanged from the two bytes at 87
  // and 88.
  const auto reserve = input.ConsumeIntegral<std::int16_t>();
  glimrax::SetCloakReserve(*changed, reserve);
  Require(OnlyFieldChanged(ship->bytes, changed->bytes, 87));
  Require(glimrax::CloakReserve(*changed) == reserve);
}

// The fields lie end to end: text length at 0 and text to 160, receiver at 161, sender at 163,
// time length at 165 and text to 176, date length at 177 and text to 185. Random length bytes
// often exceed the capacities of 11 and 8, which tests the cut on each text.
void CheckStoredMessage(FuzzedDataProvider& input) {
  const auto message = Fill<glimrax::MessageRecord>(input);
  const auto& bytes = message->bytes;
  Require(glimrax::MessageText(*message) == TextAt(bytes, 0, 160));
  Require(glimrax::ToPlayer(*message) == LittleEndianAt(bytes, 161));
  Require(glimrax::Sender(*message) == LittleEndianAt(bytes, 163));
  Require(glimrax::StoredTimeText(*message) == TextAt(bytes, 165, 11));
  Require(glimrax::StoredDateText(*message) == TextAt(bytes, 177, 8));
}

// Holds for 0 to 99 only: 7 gives "07", while 100 would give a character past '9' in the first
// place.
std::string TwoDigits(int number) {
  return std::string{static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10)};
}

// The braces evaluate their items left to right, so the input's values reach the fields in a fixed
// order. Dates such as 31 February can come up; only the formatting of the numbers is tested.
glimrax::LocalDateTime AnyMoment(FuzzedDataProvider& input) {
  return glimrax::LocalDateTime{
      input.ConsumeIntegralInRange(1000, 9999), input.ConsumeIntegralInRange(1, 12),
      input.ConsumeIntegralInRange(1, 31),      input.ConsumeIntegralInRange(0, 23),
      input.ConsumeIntegralInRange(0, 59),      input.ConsumeIntegralInRange(0, 59),
      input.ConsumeIntegralInRange(0, 99)};
}

void CheckNewMessage(FuzzedDataProvider& input) {
  // Up to 255 characters, well past the field's 160, so that both whole and cut texts occur.
  const std::string text = input.ConsumeRandomLengthString(255);
  const auto to_player = input.ConsumeIntegral<std::int16_t>();
  const auto sender = input.ConsumeIntegral<std::int16_t>();
  const glimrax::LocalDateTime moment = AnyMoment(input);
  const auto made = std::make_unique<glimrax::MessageRecord>(
      glimrax::MakeMessageRecord(text, to_player, sender, moment));

  Require(glimrax::MessageText(*made) == text.substr(0, 160));
  Require(glimrax::ToPlayer(*made) == to_player);
  Require(glimrax::Sender(*made) == sender);
  // Hours 0 and 12 both show as 12, told apart by AM and PM; 13 shows as 01 PM.
  const int hours = moment.hour % 12 == 0 ? 12 : moment.hour % 12;
  Require(glimrax::StoredTimeText(*made) == TwoDigits(hours) + ":" + TwoDigits(moment.minute) +
                                                ":" + TwoDigits(moment.second) +
                                                (moment.hour < 12 ? " AM" : " PM"));
  // The stored year is 12 ahead, in two digits: 2023 gives 35, and 1990 gives 02.
  Require(glimrax::StoredDateText(*made) == TwoDigits(moment.month) + "/" + TwoDigits(moment.day) +
                                                "/" + TwoDigits((moment.year + 12) % 100));
  // Bytes after each text carry no meaning, and a made record gives them 0.
  const auto& bytes = made->bytes;
  for (const auto& [offset, capacity] : {std::pair{0u, 160u}, {165u, 11u}, {177u, 8u}}) {
    // Starts just after the last character: a text of 30 leaves bytes 31 to 160 to check. A text
    // that fills its field, as the time and date do, leaves none.
    for (std::size_t i = offset + 1 + bytes[offset]; i <= offset + capacity; ++i) {
      Require(bytes[i] == 0);
    }
  }
}

// ReadRecord and WriteRecord on a file of any size: a record wholly inside
// is read and written back in place; any other read fails with 100.
void CheckRecordFile(FuzzedDataProvider& input) {
  constexpr glimrax::HostFile kRecordFiles[] = {
      glimrax::HostFile::kPlayers, glimrax::HostFile::kShips, glimrax::HostFile::kMessages};
  const glimrax::HostFile which = kRecordFiles[input.ConsumeIntegralInRange<std::size_t>(0, 2)];
  const std::size_t record_size = glimrax::FactsOf(which).record_size;
  const auto number = input.ConsumeIntegralInRange<std::uint64_t>(0, 12);
  // The file can come out shorter than the size drawn when the input runs low, so everything below
  // goes by file.size().
  const Bytes file =
      input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 2000));

  glimrax::testing::MemoryFileSystem files;
  files.Put("d/records", file);
  glimrax::RecordFile records;
  // Opening must succeed at any size, even for an empty file or one that ends in a partial record;
  // only the read tells them apart.
  Require(glimrax::testing::OpenRecordFileAt(files, which, "d/records", records).ok());
  Bytes record(record_size);
  const glimrax::IoStatus read = glimrax::ReadRecord(records, number, record);
  const std::uint64_t first = number * record_size;
  // Records count from 0. With 186-byte records and a 400-byte file, number 1 ends at 372 and is
  // inside; number 2 would end at 558 and is not.
  const bool inside = first + record_size <= file.size();
  Require(read.ok() == inside);
  if (!inside) {
    Require(read.failure().code == glimrax::kShortReadCode);
  } else {
    Require(std::equal(record.begin(), record.end(),
                       file.begin() + static_cast<std::ptrdiff_t>(first)));
    // The XOR alters every byte, so a write that skips even one of them shows in the comparison of
    // the whole file, which also catches stray writes and a changed size.
    for (std::uint8_t& byte : record) byte = static_cast<std::uint8_t>(byte ^ 0x5A);
    Require(glimrax::WriteRecord(records, number, record).ok());
    Bytes expected = file;
    std::copy(record.begin(), record.end(), expected.begin() + static_cast<std::ptrdiff_t>(first));
    Require(files.Contents("d/records") == expected);
  }
  Require(glimrax::CloseRecordFile(records).ok());
}

// A post on a message file of any size appends one whole record to a file
// of at least three whole records, over a last record that an unfinished
// post left, and leaves any other file as it was.
void CheckPost(FuzzedDataProvider& input) {
  const Bytes file =
      input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 1500));
  const std::string text = input.ConsumeRandomLengthString(255);
  glimrax::testing::MemoryFileSystem files;
  files.Put("d/twsmf.dat", file);
  glimrax::RecordFile messages;
  Require(glimrax::testing::OpenRecordFileAt(files, glimrax::HostFile::kMessages, "d/twsmf.dat",
                                             messages)
              .ok());
  glimrax::testing::FixedClock clock;
  glimrax::PostRun run;
  // The result is dropped because the file's contents decide: a refused post must leave them
  // untouched.
  static_cast<void>(glimrax::PostMessage(messages, clock, text, 7, -3, run));
  const Bytes& after = files.Contents("d/twsmf.dat");
  const std::size_t record_size = glimrax::kMessageRecordSize;
  // 558 bytes are three whole records and take a post; 372 are too few, and 559 are not a whole
  // number of records. An empty file passes the remainder test but fails the count.
  const bool whole = file.size() % record_size == 0 && file.size() / record_size >= 3;
  if (!whole) {
    Require(after == file);
  } else {
    std::size_t kept = file.size();
    // With exactly three records the last one stays, whatever it holds. With four (744 bytes), an
    // unfinished last record is replaced and the size stays 744; otherwise the file grows to 930.
    // The library's own test decides what is unfinished, so this check covers where the new record
    // goes, not that judgement.
    if (file.size() / record_size > 3 &&
        glimrax::IsRecordOfAnUnfinishedPost(std::span(file).subspan(kept - record_size),
                                            kept - record_size)) {
      kept -= record_size;
    }
    // Must come before the comparison below, which reads `kept` bytes of `after` and relies on
    // their being there.
    Require(after.size() == kept + record_size);
    Require(
        std::equal(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(kept), after.begin()));
    glimrax::MessageRecord posted;
    std::copy(after.end() - static_cast<std::ptrdiff_t>(posted.bytes.size()), after.end(),
              posted.bytes.begin());
    Require(glimrax::MessageText(posted) == text.substr(0, 160));
    Require(glimrax::ToPlayer(posted) == 7 && glimrax::Sender(posted) == -3);
  }
  Require(glimrax::CloseRecordFile(messages).ok());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  // The first value drawn picks the check, and an exhausted input gives 0, the player check.
  // Renumbering the cases or widening the range changes what inputs already kept stand for.
  switch (input.ConsumeIntegralInRange(0, 5)) {
    case 0:
      CheckPlayer(input);
      break;
    case 1:
      CheckShip(input);
      break;
    case 2:
      CheckStoredMessage(input);
      break;
    case 3:
      CheckNewMessage(input);
      break;
    case 4:
      CheckRecordFile(input);
      break;
    default:
      CheckPost(input);
  }
  return 0;
}
