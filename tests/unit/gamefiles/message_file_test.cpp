// Posting messages to twsmf.dat: the stamps, the bytes of a stored record,
// where it goes in files of every size, and failures that must pass unseen.
#include "gamefiles/message_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "file_by_path.h"
#include "fixed_clock.h"
#include "gamefiles/cloak_failure_writes.h"
#include "gamefiles/message_record.h"
#include "host_files.h"
#include "memory_file_system.h"
#include "program_run.h"
#include "system/start_up.h"

namespace glimrax {
namespace {

using testing::Bytes;
using testing::CallKind;
using testing::FailWith;
using testing::Fault;
using testing::FileCall;
using testing::FixedClock;
using testing::MemoryFileSystem;
using testing::OpenRecordFileAt;

const std::string kMessages = "data/twsmf.dat";
const std::string kPlayers = "data/twdata.dat";
constexpr char kText[] = "~2Sir! Our Cloaks have failed!";
constexpr std::int16_t kSender = -3;

// The first post of a run: it knows nothing from earlier posts.
PostResult PostFirst(RecordFile& messages, Clock& clock, std::string_view text,
                     std::int16_t to_player, std::int16_t sender) {
  // Each call starts a new PostRun, so a second PostFirst on the same file also counts as a first
  // post. A test that needs one post to know of another passes its own run to PostMessage.
  PostRun run;
  return PostMessage(messages, clock, text, to_player, sender, run);
}

// EXPECT rather than ASSERT, because a gtest ASSERT can only leave a function that returns void.
// After a failed open the test is marked failed but goes on with the file as it is.
RecordFile OpenMessages(FileSystem& files, const std::string& name = kMessages) {
  RecordFile file;
  EXPECT_TRUE(OpenRecordFileAt(files, HostFile::kMessages, name, file).ok());
  return file;
}

// `number` counts from 0, so the record appended to a file of three is number 3, which starts at
// byte 558.
MessageRecord StoredRecord(const Bytes& file, std::size_t number) {
  MessageRecord record;
  const Bytes bytes = testing::Record(file, kMessageRecordSize, number);
  std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
  return record;
}

// A file of `size` bytes in which every byte tells where it was.
Bytes PatternFile(std::size_t size) {
  Bytes file(size);
  // Neighbouring bytes differ, and so do equal places in neighbouring records: byte 0 holds 0 and
  // byte 186 holds 1302 + 1, which is 23 modulo 256. Data moved by one byte or by one record
  // therefore shows up in a comparison.
  for (std::size_t i = 0; i < size; ++i) file[i] = static_cast<std::uint8_t>(i * 7 + i / 186);
  return file;
}

// ZeroPad changes the string in place and goes by its length alone: "x" becomes "0x" although it
// is no digit, while an empty string stays empty.
TEST(ZeroPad, PutsAZeroInFrontOfOneCharacterOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"0", "00"}, {"7", "07"}, {"x", "0x"}, {"12", "12"}, {"09", "09"}, {"123", "123"},
  };
  for (const auto& [before, after] : cases) {
    std::string text = before;
    ZeroPad(text);
    EXPECT_EQ(text, after) << '"' << before << '"';
  }
}

// The stored year is 12 ahead of the clock's and keeps two digits: 2023 gives 35, and 2088 gives
// 2100, stored as 00. Hours run from 12 to 11, so hour 0 is 12 AM and hour 12 is 12 PM.
TEST(PostMessage, StampsTheClocksTimeAndTheHostsDate) {
  const struct {
    LocalDateTime clock;
    const char* time;
    const char* date;
  } cases[] = {
      {{2023, 5, 3, 0, 5, 9, 0}, "12:05:09 AM", "05/03/35"},
      {{2023, 1, 9, 9, 4, 3, 0}, "09:04:03 AM", "01/09/35"},
      {{2023, 7, 20, 12, 30, 0, 0}, "12:30:00 PM", "07/20/35"},
      {{2023, 11, 11, 13, 7, 45, 0}, "01:07:45 PM", "11/11/35"},
      {{2085, 1, 1, 11, 59, 59, 0}, "11:59:59 AM", "01/01/97"},
      {{2088, 12, 31, 23, 59, 59, 99}, "11:59:59 PM", "12/31/00"},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    files.Put(kMessages, testing::MessageFileOf(3));
    RecordFile messages = OpenMessages(files);
    FixedClock clock(c.clock);
    EXPECT_TRUE(PostFirst(messages, clock, kText, 150, kSender).stored());
    // One reading serves both stamps. With two, midnight could pass in between and the record
    // would pair the time of one day with the date of another.
    EXPECT_EQ(clock.readings(), 1);
    const MessageRecord stored = StoredRecord(files.Contents(kMessages), 3);
    EXPECT_EQ(StoredTimeText(stored), c.time);
    EXPECT_EQ(StoredDateText(stored), c.date);
    // Both stamps have a length byte in front: 11 characters of time follow byte 165, and 8 of
    // date follow byte 177, which ends the record at its 186th byte.
    EXPECT_EQ(stored.bytes[165], 11);
    EXPECT_EQ(stored.bytes[177], 8);
  }
}

TEST(PostMessage, StoresOneRecordAfterTheLastLeavingTheOthersUnchanged) {
  // 65531 records is the most the host game's own search reaches; above it
  // a post still appends and never replaces a record. 65536 records would
  // wrap a 16-bit record number to 0.
  for (const int records : {3, 4, 150, 65531, 65532, 65536}) {
    MemoryFileSystem files;
    const Bytes before = testing::MessageFileOf(records);
    files.Put(kMessages, before);
    RecordFile messages = OpenMessages(files);
    // Counted after the file is opened, so that only the post's own calls are compared below.
    const std::size_t calls_before = files.calls().size();
    FixedClock clock;
    EXPECT_TRUE(PostFirst(messages, clock, kText, 150, kSender).stored());
    // The end follows from the size and the last record, which the first
    // post of a run reads, however many there are; in a file of 3 it is the
    // host game's own, and is not read.
    std::vector<CallKind> kinds;
    for (std::size_t i = calls_before; i < files.calls().size(); ++i) {
      kinds.push_back(files.calls()[i].kind);
    }
    EXPECT_EQ(kinds, records == 3 ? (std::vector<CallKind>{CallKind::kSize, CallKind::kWrite})
                                  : (std::vector<CallKind>{CallKind::kSize, CallKind::kRead,
                                                           CallKind::kWrite}))
        << records;
    const Bytes& after = files.Contents(kMessages);
    // This has to stop the test when the size is wrong: the comparison below walks as many bytes
    // of the new contents as the old file had, and would run past the end of a shorter one.
    ASSERT_EQ(after.size(), before.size() + 186) << records;
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << records;
    const MessageRecord stored = StoredRecord(after, static_cast<std::size_t>(records));
    EXPECT_EQ(MessageText(stored), kText) << records;
    EXPECT_EQ(ToPlayer(stored), 150) << records;
  }
}

TEST(PostMessage, AThreeRecordFileGrowsFrom558To744Bytes) {
  MemoryFileSystem files;
  // Pattern bytes take the place of real messages, so this also shows that the post appends
  // without asking for anything sensible in the first three records.
  files.Put(kMessages, PatternFile(558));
  RecordFile messages = OpenMessages(files);
  FixedClock clock;
  EXPECT_TRUE(PostFirst(messages, clock, kText, 150, kSender).stored());
  ASSERT_EQ(files.Contents(kMessages).size(), 744u);
  EXPECT_EQ(Bytes(files.Contents(kMessages).begin(), files.Contents(kMessages).begin() + 558),
            PatternFile(558));
}

TEST(PostMessage, TwoPostsStoreTwoRecordsInTheOrderOfTheCalls) {
  MemoryFileSystem files;
  files.Put(kMessages, testing::MessageFileOf(3));
  RecordFile messages = OpenMessages(files);
  FixedClock clock({2023, 5, 3, 9, 0, 1, 0});
  // Both posts must share this object. It is what lets the second one recognise the record at the
  // end of the file as the run's own; with a new PostRun, a file of four records has its last one
  // read.
  PostRun run;
  EXPECT_TRUE(PostMessage(messages, clock, "first", 2, kSender, run).stored());
  clock.Set({2023, 5, 3, 21, 0, 2, 0});
  // The file still ends in the run's own first record: it is not read.
  const std::size_t calls_before = files.calls().size();
  EXPECT_TRUE(PostMessage(messages, clock, "second", 3, kSender, run).stored());
  for (std::size_t i = calls_before; i < files.calls().size(); ++i) {
    EXPECT_NE(files.calls()[i].kind, CallKind::kRead);
  }
  const Bytes& after = files.Contents(kMessages);
  // Three records were there and each post adds one, so the posts are numbers 3 and 4 and the file
  // has 930 bytes.
  ASSERT_EQ(after.size(), 5u * 186);
  EXPECT_EQ(MessageText(StoredRecord(after, 3)), "first");
  EXPECT_EQ(ToPlayer(StoredRecord(after, 3)), 2);
  EXPECT_EQ(StoredTimeText(StoredRecord(after, 3)), "09:00:01 AM");
  EXPECT_EQ(MessageText(StoredRecord(after, 4)), "second");
  EXPECT_EQ(ToPlayer(StoredRecord(after, 4)), 3);
  EXPECT_EQ(StoredTimeText(StoredRecord(after, 4)), "09:00:02 PM");
}

// Byte 0 holds the length after the cut and bytes 1 to 160 the text. A text of 161 or 255
// characters is stored with length 160, and the post still succeeds.
TEST(PostMessage, TheTextIsStoredByteForByteAndCutTo160Characters) {
  std::string long_text;
  for (int i = 0; i < 255; ++i) long_text += static_cast<char>('A' + i % 26);
  // The explicit count keeps the zero byte inside the string; built from the bare literal, it
  // would end after "~2". The stored text must carry such bytes through without treating them as
  // an end.
  const std::string eight_bit("~2\x00\xff\x1a\x80 end", 9);
  const struct {
    std::string text;
    std::size_t stored;
  } cases[] = {
      {"", 0},
      {long_text.substr(0, 160), 160},
      {long_text.substr(0, 161), 160},
      {long_text, 160},
      {eight_bit, 9},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    files.Put(kMessages, PatternFile(3 * 186));
    RecordFile messages = OpenMessages(files);
    FixedClock clock;
    EXPECT_TRUE(PostFirst(messages, clock, c.text, 150, kSender).stored());
    const MessageRecord stored = StoredRecord(files.Contents(kMessages), 3);
    EXPECT_EQ(stored.bytes[0], c.stored) << c.text.size();
    EXPECT_EQ(MessageText(stored), c.text.substr(0, c.stored)) << c.text.size();
    // The room after the text is zeros, not whatever the buffer held.
    for (std::size_t i = 1 + c.stored; i <= 160; ++i) {
      ASSERT_EQ(stored.bytes[i], 0) << c.text.size() << " byte " << i;
    }
  }
}

// The player is at bytes 161 and 162 and the sender at 163 and 164, low byte first: 150 is 0x0096,
// stored as 96 00, and -3 is 0xFFFD, stored as FD FF. The extreme values show that the sign
// survives in both fields.
TEST(PostMessage, StoresPlayerAndSenderAsLittleEndianSixteenBitNumbers) {
  const struct {
    std::int16_t to_player;
    std::int16_t sender;
    std::uint8_t bytes[4];
  } cases[] = {
      {150, -3, {0x96, 0x00, 0xFD, 0xFF}},
      {-32768, 32767, {0x00, 0x80, 0xFF, 0x7F}},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    files.Put(kMessages, testing::MessageFileOf(3));
    RecordFile messages = OpenMessages(files);
    FixedClock clock;
    EXPECT_TRUE(PostFirst(messages, clock, kText, c.to_player, c.sender).stored());
    const MessageRecord stored = StoredRecord(files.Contents(kMessages), 3);
    EXPECT_EQ(Bytes(stored.bytes.begin() + 161, stored.bytes.begin() + 165),
              Bytes(std::begin(c.bytes), std::end(c.bytes)));
    EXPECT_EQ(ToPlayer(stored), c.to_player);
    EXPECT_EQ(Sender(stored), c.sender);
  }
}

// Part records are ruled out before the records are counted: 185 bytes are also fewer than three
// records, yet the answer is kNotWholeRecords. Sizes 0, 186 and 372 divide evenly and so reach the
// count.
TEST(PostMessage, AFileOfPartRecordsOrOfFewerThanThreeIsLeftUnchanged) {
  using Outcome = PostResult::Outcome;
  const std::pair<std::size_t, Outcome> cases[] = {
      {0, Outcome::kTooFewRecords},
      {185, Outcome::kNotWholeRecords},
      {186, Outcome::kTooFewRecords},
      {372, Outcome::kTooFewRecords},
      {557, Outcome::kNotWholeRecords},
      {559, Outcome::kNotWholeRecords},
      {4 * 186 + 1, Outcome::kNotWholeRecords},
  };
  for (const auto& [size, why] : cases) {
    MemoryFileSystem files;
    files.Put(kMessages, PatternFile(size));
    RecordFile messages = OpenMessages(files);
    FixedClock clock;
    const PostResult posted = PostFirst(messages, clock, kText, 150, kSender);
    EXPECT_EQ(posted.outcome, why) << size;
    // Turning a file down is an outcome of its own, not an I/O failure, so no failure is attached
    // for a caller to report.
    EXPECT_FALSE(posted.failure.has_value()) << size;
    EXPECT_EQ(files.Contents(kMessages), PatternFile(size)) << size;
    // Equal contents alone would not show a write that put back the same bytes, so the calls are
    // checked as well.
    for (const FileCall& call : files.calls()) {
      EXPECT_NE(call.kind, CallKind::kWrite) << size;
    }
  }
}

// Reads the time, and notes how many file calls had been made by then.
class WatchingClock final : public Clock {
 public:
  // Keeps a reference, so the file system has to outlive the clock.
  explicit WatchingClock(const MemoryFileSystem& files) : files_(files) {}
  LocalDateTime Now() override {
    // One entry is added per reading, so the list gives both how often the clock was read and
    // when, measured in file calls.
    calls_before_reading.push_back(files_.calls().size());
    return {2023, 5, 3, 13, 7, 45, 0};
  }
  std::uint64_t ElapsedMicros() override { return 0; }
  void SleepForMicros(std::uint64_t /*micros*/) override {}
  std::vector<std::size_t> calls_before_reading;

 private:
  const MemoryFileSystem& files_;
};

TEST(PostMessage, StampsFirstThenLearnsTheSizeAndWritesWithoutOpeningOrClosing) {
  MemoryFileSystem files;
  files.Put(kMessages, testing::MessageFileOf(5));
  RecordFile messages = OpenMessages(files);
  const std::size_t calls_before = files.calls().size();
  WatchingClock clock(files);
  EXPECT_TRUE(PostFirst(messages, clock, kText, 150, kSender).stored());
  // The braces make a list of one element, not a vector of that length. It matches only if the
  // clock was read once, and before the post made its first file call.
  EXPECT_EQ(clock.calls_before_reading, std::vector<std::size_t>{calls_before});
  std::vector<CallKind> kinds;
  for (std::size_t i = calls_before; i < files.calls().size(); ++i) {
    kinds.push_back(files.calls()[i].kind);
    EXPECT_EQ(files.calls()[i].name, kMessages);
  }
  // Record 5 would fill bytes 930 to 1115, inside one page, so it is written at once, without the
  // truncate that sizes a file beforehand when the record crosses a page boundary.
  EXPECT_EQ(kinds, (std::vector<CallKind>{CallKind::kSize, CallKind::kRead, CallKind::kWrite}));
  // The one handle is the test's own from OpenMessages: the post neither closed it nor left a
  // second one open.
  EXPECT_EQ(files.open_handles(), 1);
}

TEST(PostMessage, AFailedWriteOrSizeIsPassedOverAndChangesNothingLater) {
  const struct {
    CallKind kind;
    Fault fault;
  } cases[] = {
      {CallKind::kWrite, testing::HalfWayWithoutError()},  // half a record reached the disk
      {CallKind::kWrite, FailWith(ErrorKind::kNoRoom)},
      {CallKind::kWrite, FailWith(ErrorKind::kDeviceFailure)},
      {CallKind::kSize, FailWith(ErrorKind::kDeviceFailure)},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    const testing::HostData data = testing::MakeHostData(151, {});
    files.Put(kMessages, data.messages);
    files.Put(kPlayers, data.players);
    RecordFile messages = OpenMessages(files);
    RecordFile players;
    ASSERT_TRUE(OpenRecordFileAt(files, HostFile::kPlayers, kPlayers, players).ok());
    // Only the first call of the chosen kind fails. `fired` lives in the lambda, hence `mutable`,
    // and stays set, so the second post below meets no fault. The rule is set after both files are
    // open and refers to `c`, which outlasts `files` within each pass of the loop.
    files.SetFaultRule([&c, fired = false](const FileCall& call) mutable -> std::optional<Fault> {
      if (fired || call.kind != c.kind) return std::nullopt;
      fired = true;
      return c.fault;
    });
    FixedClock clock;
    const PostResult lost = PostFirst(messages, clock, "lost", 2, kSender);
    EXPECT_EQ(lost.outcome, PostResult::Outcome::kFailed);
    ASSERT_TRUE(lost.failure.has_value());
    EXPECT_EQ(lost.failure->file, HostFile::kMessages);
    EXPECT_EQ(lost.failure->operation,
              c.kind == CallKind::kSize ? FileOperation::kSize : FileOperation::kWrite);
    // Holds for the half-written record too: the post takes its partial bytes off again. If they
    // stayed, the size would no longer be a multiple of 186 and the next post could be turned
    // down.
    EXPECT_EQ(files.Contents(kMessages), data.messages);

    // "kept" becomes record 3, the very place "lost" would have had, so the failed post leaves no
    // gap.
    EXPECT_TRUE(PostFirst(messages, clock, "kept", 3, kSender).stored());
    const Bytes& after = files.Contents(kMessages);
    ASSERT_EQ(after.size(), data.messages.size() + 186);
    EXPECT_EQ(MessageText(StoredRecord(after, 3)), "kept");
    PlayerRecord player;
    // The failure of the messages file must not spread: the players file still reads and writes,
    // and both files close normally.
    EXPECT_TRUE(ReadRecord(players, 7, player.bytes).ok());
    EXPECT_TRUE(WriteRecord(players, 7, player.bytes).ok());
    EXPECT_TRUE(CloseRecordFile(messages).ok());
    EXPECT_TRUE(CloseRecordFile(players).ok());
    EXPECT_EQ(files.open_handles(), 0);
  }
}

TEST(PostMessage, AppendsToAFileOnTheRealDisk) {
  testing::TemporaryFolder folder;
  const std::string name = folder.path() + "/twsmf.dat";
  const Bytes before = testing::MessageFileOf(3);
  testing::WriteFileBytes(name, before);
  // The file system is moved out of a temporary and owned here. It is declared before `messages`,
  // so it is destroyed after it.
  const std::unique_ptr<FileSystem> files = MakeSystemParts().files;
  RecordFile messages = OpenMessages(*files, name);
  FixedClock clock({2023, 11, 11, 13, 7, 45, 0});
  EXPECT_TRUE(PostFirst(messages, clock, kText, 150, kSender).stored());
  // Closed before the file is read back by other means, so that what is compared is what the
  // finished file holds.
  ASSERT_TRUE(CloseRecordFile(messages).ok());
  const Bytes after = testing::ReadFileBytes(name);
  ASSERT_EQ(after.size(), 744u);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
  // The text's length and characters, player 150 (96 00), sender -3 (FD FF),
  // then the time's and the date's lengths and characters; 0 elsewhere.
  Bytes expected(186, 0);
  // The expected record is put together by hand, not with MakeMessageRecord or the reading
  // functions. A wrong offset shared by the writer and the readers would cancel out in the other
  // tests, but not here.
  const std::string text = "~2Sir! Our Cloaks have failed!";
  expected[0] = 30;
  std::copy(text.begin(), text.end(), expected.begin() + 1);
  expected[161] = 0x96;
  expected[162] = 0x00;
  expected[163] = 0xFD;
  expected[164] = 0xFF;
  expected[165] = 11;
  const std::string time = "01:07:45 PM";
  std::copy(time.begin(), time.end(), expected.begin() + 166);
  expected[177] = 8;
  const std::string date = "11/11/35";
  std::copy(date.begin(), date.end(), expected.begin() + 178);
  EXPECT_EQ(Bytes(after.begin() + 3 * 186, after.end()), expected);
}

}  // namespace
}  // namespace glimrax

namespace glimrax {
namespace {

// The record a cloak failure posts, as bytes.
Bytes PostedRecord(std::int16_t to_player) {
  // The time written here must equal what a default FixedClock gives, because the tests below
  // compare whole records byte for byte with posts stamped by such a clock.
  const MessageRecord record =
      MakeMessageRecord(kCloakDropped.message, to_player, kSender, {2023, 5, 3, 13, 7, 45, 0});
  return Bytes(record.bytes.begin(), record.bytes.end());
}

// Takes `first` by value and extends the copy, so one prefix can serve many cases unchanged.
Bytes Concatenated(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// `count` must not exceed the size of `bytes`; nothing here checks it.
Bytes FirstBytes(const Bytes& bytes, std::size_t count) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(count));
}

// 22 records end at byte 4092, 4 bytes before a page boundary.
constexpr int kRecordsBeforeABoundary = 22;

// The new record fills bytes 4092 to 4277, with 4 bytes before the boundary at 4096 and 182 after
// it. The truncate first grows the file to 4278 bytes, so a post stopped before or during the
// write still leaves a whole number of records.
TEST(PostMessage, ARecordThatAKillCouldCutIsMadeWholeSizedFirst) {
  MemoryFileSystem files;
  const Bytes before = testing::MessageFileOf(kRecordsBeforeABoundary);
  files.Put(kMessages, before);
  RecordFile messages = OpenMessages(files);
  const std::size_t calls_before = files.calls().size();
  FixedClock clock;
  EXPECT_TRUE(PostFirst(messages, clock, kCloakDropped.message, 12, kSender).stored());
  std::vector<CallKind> kinds;
  for (std::size_t i = calls_before; i < files.calls().size(); ++i) {
    kinds.push_back(files.calls()[i].kind);
  }
  EXPECT_EQ(kinds, (std::vector<CallKind>{CallKind::kSize, CallKind::kRead, CallKind::kTruncate,
                                          CallKind::kWrite}));
  EXPECT_EQ(files.Contents(kMessages), Concatenated(before, PostedRecord(12)));

  // The write fails: the file goes back to its whole records.
  files.SetFaultRule([](const FileCall& call) -> std::optional<Fault> {
    if (call.kind == CallKind::kWrite) return FailWith(ErrorKind::kDeviceFailure);
    return std::nullopt;
  });
  // A copy, not a reference: it has to keep the contents from before the failing post, to compare
  // them with what is left afterwards.
  const Bytes grown = files.Contents(kMessages);
  EXPECT_FALSE(PostFirst(messages, clock, kCloakDropped.message, 13, kSender).stored());
  EXPECT_EQ(files.Contents(kMessages), grown);
}

// What a post that a kill or a power loss stopped can leave as the last
// record: each part on either side of the page boundary inside it zero, or
// as a post writes that part, and the whole no posted record.
TEST(PostMessage, WritesOverWhatAnUnfinishedPostLeftAndOnlyThat) {
  // The next record starts at byte 4092, so the boundary falls 4 bytes into it. That is why the
  // remains below are built from a part of 4 bytes and a part of 182.
  const Bytes whole = testing::MessageFileOf(kRecordsBeforeABoundary);
  const Bytes posted = PostedRecord(7);
  Bytes foreign = posted;
  foreign[0] = 29;  // no text of a cloak failure is 29 long
  // The player's number lies in the part after the boundary, so this record tests the judgement of
  // that part, as `foreign`, which differs in byte 0, tests the part before it.
  Bytes foreign_player = posted;
  foreign_player[161] = 1;  // nor is player 1 one of the pass's
  const Bytes zeros_after_four = Concatenated(FirstBytes(posted, 4), Bytes(182, 0));
  const Bytes foreign_zeros_after_four = Concatenated(FirstBytes(foreign, 4), Bytes(182, 0));
  const auto zeros_then = [](const Bytes& record) {
    return Concatenated(Bytes(4, 0), Bytes(record.begin() + 4, record.end()));
  };
  // A second message that a post can leave, for remains whose two parts come from different posts:
  // each part is then one that a post writes, though the whole is no record of either.
  const MessageRecord recloaked =
      MakeMessageRecord(kRecloaked.message, 7, kSender, {2023, 5, 3, 13, 7, 45, 0});
  // The first four bytes of one message's record, the rest of the other's.
  const Bytes two_posts = Concatenated(FirstBytes(posted, 4),
                                       Bytes(recloaked.bytes.begin() + 4, recloaked.bytes.end()));
  // The cases that are not mended guard data that may belong to someone else. A single foreign
  // byte, a complete posted record, or a place among the first three records is enough for the
  // tail to be kept as it is.
  const struct {
    const char* what;
    Bytes before;
    bool mended;  // else appended after the last record, or not stored
  } cases[] = {
      {"cut at the page after 4 bytes", Concatenated(whole, FirstBytes(posted, 4)), true},
      {"grown first, cut at the page", Concatenated(whole, zeros_after_four), true},
      {"grown first, killed before the write", Concatenated(whole, Bytes(186, 0)), true},
      {"the part after the page without the one before", Concatenated(whole, zeros_then(posted)),
       true},
      {"parts of two posts", Concatenated(whole, two_posts), true},
      {"zero record with no page boundary inside",
       Concatenated(testing::MessageFileOf(5), Bytes(186, 0)), true},
      {"4 foreign bytes at the page", Concatenated(whole, FirstBytes(foreign, 4)), false},
      {"posted bytes off a page boundary",
       Concatenated(testing::MessageFileOf(21), FirstBytes(posted, 10)), false},
      {"foreign record zero from the page", Concatenated(whole, foreign_zeros_after_four), false},
      {"foreign part after the page", Concatenated(whole, zeros_then(foreign_player)), false},
      {"a record of one byte with no page boundary inside",
       Concatenated(testing::MessageFileOf(5), Concatenated(Bytes{1}, Bytes(185, 0))), false},
      {"a zero record of the host game's three",
       Concatenated(testing::MessageFileOf(2), Bytes(186, 0)), false},
      {"a whole posted record across the page", Concatenated(whole, posted), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.Put(kMessages, c.before);
    RecordFile messages = OpenMessages(files);
    FixedClock clock;
    const PostResult result = PostFirst(messages, clock, kCloakDropped.message, 12, kSender);
    const Bytes& after = files.Contents(kMessages);
    // The bytes before the remains. For a part record, the division drops it: 4096 bytes give 22
    // records, or 4092. When the size divides evenly, the remains are the whole last record, so
    // one more is taken off: 4278 - 186 is 4092 as well.
    const std::size_t kept = c.before.size() / kMessageRecordSize * kMessageRecordSize -
                             (c.before.size() % kMessageRecordSize == 0 ? kMessageRecordSize : 0);
    // The new record takes the place of the remains, so the file ends one record after `kept`, not
    // two.
    if (c.mended) {
      EXPECT_TRUE(result.stored());
      EXPECT_EQ(after, Concatenated(FirstBytes(c.before, kept), PostedRecord(12)));
    } else if (c.before.size() % kMessageRecordSize != 0) {
      // A part record that cannot be recognised as a post's own blocks posting altogether:
      // appending after it would put the new record off its place, and cutting it would lose
      // unknown bytes.
      EXPECT_EQ(result.outcome, PostResult::Outcome::kNotWholeRecords);
      EXPECT_EQ(after, c.before);
    } else {
      // The size is whole, so the unrecognised last record is kept and the new one goes after it.
      EXPECT_TRUE(result.stored());
      EXPECT_EQ(after, Concatenated(c.before, PostedRecord(12)));
    }
  }
}

// The remains are cut off, and the cut made durable, before the new record
// is written: until then the disk could keep blocks of both.
TEST(PostMessage, TheRemainsOfAnUnfinishedPostAreCutDurablyFirst) {
  const Bytes whole = testing::MessageFileOf(kRecordsBeforeABoundary);
  const Bytes remains = Concatenated(whole, Bytes(186, 0));
  // The failing sync shows that the order matters: nothing new may be written until the cut is
  // known to be on the disk.
  for (const bool sync_fails : {false, true}) {
    SCOPED_TRACE(sync_fails ? "the sync fails" : "the sync succeeds");
    MemoryFileSystem files;
    files.Put(kMessages, remains);
    RecordFile messages = OpenMessages(files);
    if (sync_fails) {
      files.SetFaultRule([](const FileCall& call) -> std::optional<Fault> {
        if (call.kind == CallKind::kSync) return FailWith(ErrorKind::kDeviceFailure);
        return std::nullopt;
      });
    }
    const std::size_t calls_before = files.calls().size();
    FixedClock clock;
    const PostResult result = PostFirst(messages, clock, kCloakDropped.message, 12, kSender);
    // True even when the post fails, because the cut has already changed the file by then.
    EXPECT_TRUE(result.changed_file);
    std::vector<CallKind> kinds;
    for (std::size_t i = calls_before; i < files.calls().size(); ++i) {
      kinds.push_back(files.calls()[i].kind);
    }
    if (sync_fails) {
      EXPECT_EQ(result.outcome, PostResult::Outcome::kFailed);
      EXPECT_EQ(result.failure, (IoFailure{162, HostFile::kMessages, FileOperation::kSync}));
      // The cut stays although the sync failed, and no record follows it: the file ends at its 22
      // whole records, with no remains left for a later post to deal with.
      EXPECT_EQ(files.Contents(kMessages), whole);
    } else {
      EXPECT_TRUE(result.stored());
      // The two truncates do different work: the first cuts the file to 4092 bytes, the second
      // grows it to 4278 for the new record, which crosses the page boundary again.
      EXPECT_EQ(kinds,
                (std::vector<CallKind>{CallKind::kSize, CallKind::kRead, CallKind::kTruncate,
                                       CallKind::kSync, CallKind::kTruncate, CallKind::kWrite}));
      EXPECT_EQ(files.Contents(kMessages), Concatenated(whole, PostedRecord(12)));
    }
  }
}

}  // namespace
}  // namespace glimrax
