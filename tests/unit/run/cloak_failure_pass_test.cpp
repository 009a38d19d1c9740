// Whole passes in-process: every outcome of a cloak failure, the order of its
// effects, and what the pass leaves alone.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "expected_pass.h"
#include "in_process_run.h"
#include "partial_pass.h"
#include "run/explanations.h"
#include "system/file_system_wrapper.h"

namespace glimrax::testing {
namespace {

constexpr char kDroppedText[] = "~2Sir! Our Cloaks have failed!";
constexpr char kRecloakedText[] =
    "~2Sensors indicate cloaking failer. Reactivating cloaking shield.";

std::vector<MessageRecord> MessagesAfter(const Bytes& file, std::size_t first_new) {
  std::vector<MessageRecord> records;
  for (std::size_t at = first_new * kMessageRecordSize; at + kMessageRecordSize <= file.size();
       at += kMessageRecordSize) {
    MessageRecord record;
    std::copy_n(file.begin() + static_cast<long>(at), kMessageRecordSize, record.bytes.begin());
    records.push_back(record);
  }
  return records;
}

class CloakFailurePassTest : public ::testing::Test {
 protected:
  InProcessRun Run(const HostData& data, const std::string& prob = "0") {
    data_ = data;
    PutHostData(files_, data);
    return RunInProcess({prob, "data"}, files_, clock_);
  }
  void ExpectFilesAsIfEveryCloakFailed(int last_handled = 150) {
    const ExpectedPass expected = ExpectEveryCloakToFail(data_, 2, last_handled);
    EXPECT_EQ(files_.Contents(PlayersName()), expected.players);
    EXPECT_EQ(files_.Contents(ShipsName()), expected.ships);
    const auto posted = MessagesAfter(files_.Contents(MessagesName()), 3);
    ASSERT_EQ(posted.size(), expected.messages.size());
    for (std::size_t i = 0; i < posted.size(); ++i) {
      EXPECT_EQ(MessageText(posted[i]), expected.messages[i].text);
      EXPECT_EQ(ToPlayer(posted[i]), expected.messages[i].to_player);
      EXPECT_EQ(Sender(posted[i]), -3);
      EXPECT_EQ(StoredTimeText(posted[i]), "01:07:45 PM");
      EXPECT_EQ(StoredDateText(posted[i]), "05/03/35");
    }
    if (expected.log_lines.empty()) {
      EXPECT_FALSE(files_.Has(LogName()));
    } else {
      EXPECT_EQ(LinesOf(files_.Contents(LogName())), expected.log_lines);
    }
  }

  MemoryFileSystem files_;
  FixedClock clock_;
  HostData data_;
};

TEST_F(CloakFailurePassTest, CarriesOutEachRowOfTheOutcomeTable) {
  const InProcessRun run = Run(MakeHostData(151, {{7, {"Ann", 2001, 0}},
                                                  {8, {"Bob", 2150, 1}},
                                                  {9, {"Cy", 3000, 5}},
                                                  {10, {"Dee", 2500, -1}}}));
  EXPECT_EQ(run.outcome.exit_status(), 0);
  EXPECT_FALSE(run.outcome.failure().has_value());
  ExpectFilesAsIfEveryCloakFailed();
  // 2001 is stored as D1 07 at offset 92 of record 7.
  EXPECT_EQ(data_.players[7 * 126 + 92], 0xD1);
  EXPECT_EQ(data_.players[7 * 126 + 93], 0x07);
  const Bytes& players = files_.Contents(PlayersName());
  EXPECT_EQ(players[7 * 126 + 92], 1);  // 2001 - 2000
  EXPECT_EQ(players[7 * 126 + 93], 0);
  const Bytes& ships = files_.Contents(ShipsName());
  EXPECT_EQ(ships[8 * 115 + 87], 0);
  EXPECT_EQ(ships[9 * 115 + 87], 4);
  const std::string tail =
      "Player #7 (Ann) had cloaking failer\r\n"
      "Player #8 (Bob) had cloaking failer. Recloaked.\r\n"
      "Player #9 (Cy) had cloaking failer. Recloaked.\r\n";
  EXPECT_EQ(run.console_text.substr(run.console_text.size() - tail.size()), tail);
  EXPECT_EQ(run.glyph_attributes.back(), 0x03);  // failure lines in cyan on black
  EXPECT_EQ(files_.open_handles(), 0);
}

TEST_F(CloakFailurePassTest, OnlyAStatusAbove2000IsCloaked) {
  Run(MakeHostData(151, {{2, {"at", 2000, 0}},
                         {3, {"above", 2001, 0}},
                         {4, {"negative", -5, 0}},
                         {5, {"top", 32767, 0}},
                         {6, {"lowest", -32768, 0}}}));
  ExpectFilesAsIfEveryCloakFailed();
  const Bytes& players = files_.Contents(PlayersName());
  EXPECT_EQ(Record(players, 126, 2), Record(data_.players, 126, 2));
  EXPECT_EQ(LinesOf(files_.Contents(LogName())),
            (std::vector<std::string>{"Player #3 (above) had cloaking failer",
                                      "Player #5 (top) had cloaking failer"}));
}

TEST_F(CloakFailurePassTest, ProbOneFailsEveryCloakLikeProbZero) {
  std::vector<std::pair<int, PlayerSetup>> cloaked;
  for (int p = 0; p < 160; ++p) cloaked.push_back({p, {"P" + std::to_string(p), 2100, 0}});
  Run(MakeHostData(160, cloaked), "1");
  ExpectFilesAsIfEveryCloakFailed();
  // Records 0, 1 and above 150 are cloaked too, and stay as they were.
  const Bytes& players = files_.Contents(PlayersName());
  for (const int untouched : {0, 1, 151, 159}) {
    EXPECT_EQ(Record(players, 126, static_cast<std::size_t>(untouched)),
              Record(data_.players, 126, static_cast<std::size_t>(untouched)));
  }
  EXPECT_EQ(players.size(), 160u * 126);
  EXPECT_EQ(LinesOf(files_.Contents(LogName())).size(), 149u);
}

TEST_F(CloakFailurePassTest, NoCloakedPlayerChangesNothing) {
  const InProcessRun run = Run(MakeHostData(151, {}));
  EXPECT_EQ(run.outcome.exit_status(), 0);
  EXPECT_EQ(files_.Contents(PlayersName()), data_.players);
  EXPECT_EQ(files_.Contents(ShipsName()), data_.ships);
  EXPECT_EQ(files_.Contents(MessagesName()), data_.messages);
  EXPECT_FALSE(files_.Has(LogName()));
  EXPECT_EQ(run.console_text.substr(run.console_text.size() - 5), "0\r\n\r\n");
  for (const FileCall& call : files_.calls()) EXPECT_NE(call.kind, CallKind::kWrite);
}

TEST_F(CloakFailurePassTest, EmptyAndControlByteNamesGoIntoTheLineAsStored) {
  Run(MakeHostData(151, {{7, {"", 2001, 0}}, {8, {std::string("\x1b[2J\x07", 5), 2001, 0}}}));
  EXPECT_EQ(LinesOf(files_.Contents(LogName())),
            (std::vector<std::string>{"Player #7 () had cloaking failer",
                                      "Player #8 (\x1b[2J\x07) had cloaking failer"}));
}

TEST_F(CloakFailurePassTest, HigherProbsLetSomeCloaksHold) {
  std::vector<std::pair<int, PlayerSetup>> cloaked;
  for (int p = 2; p <= 150; ++p) cloaked.push_back({p, {"P", 2001, 0}});
  // The clock stands still, so every player gets the same pair of draws;
  // at 13:07:45.00 the two differ.
  const InProcessRun run = Run(MakeHostData(151, cloaked), "32767");
  EXPECT_EQ(run.outcome.exit_status(), 0);
  EXPECT_FALSE(files_.Has(LogName()));
  EXPECT_EQ(files_.Contents(PlayersName()), data_.players);
  EXPECT_EQ(files_.Contents(ShipsName()), data_.ships);
}

// The default draws over many runs, each at a clock of its own: with one
// cloaked player, the share of runs that fail the cloak is the odds of one
// failure, 1 in prob. The clocks are fixed, so the counts are too; the
// bounds are those of 400 independent chances (over four standard
// deviations around the mean), so that any generator that draws as it
// should passes and one that ignores prob does not.
TEST(DefaultDraws, FailACloakInOneRunOfProbOverManyClocks) {
  constexpr int kRuns = 400;
  const struct {
    const char* prob;
    int fewest;
    int most;
  } cases[] = {
      {"2", 158, 242},  // mean 200, standard deviation 10
      {"10", 16, 64},   // mean 40, standard deviation 6
      {"32767", 0, 0},  // mean 0.012
  };
  const HostData data = MakeHostData(151, {{9, {"Ann", 2001, 0}}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prob);
    int failed = 0;
    for (int run = 0; run < kRuns; ++run) {
      MemoryFileSystem files;
      PutHostData(files, data);
      // One run every 1.37 seconds from 09:00:00.00 on.
      const int hundredths = run * 137;
      FixedClock clock({2023, 5, 3, 9, hundredths / 6000, hundredths / 100 % 60, hundredths % 100});
      const InProcessRun result = RunInProcess({c.prob, "data"}, files, clock);
      ASSERT_EQ(result.outcome.exit_status(), 0);
      failed += files.Has(LogName()) ? 1 : 0;
    }
    std::printf("[ figures  ] prob %s: the cloak failed in %d of %d runs\n", c.prob, failed, kRuns);
    EXPECT_GE(failed, c.fewest);
    EXPECT_LE(failed, c.most);
  }
}

TEST_F(CloakFailurePassTest, AShortFileStopsAtTheFirstMissingRecordAfterTheLowerPlayers) {
  const struct {
    int players, ships;
    HostFile file;
    int last_handled;
  } cases[] = {
      {150, 151, HostFile::kPlayers, 149},
      {151, 150, HostFile::kShips, 149},
      {151, 40, HostFile::kShips, 39},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<int, PlayerSetup>> cloaked;
    for (int p = 2; p <= 150; ++p) {
      cloaked.push_back(
          {p, {"P" + std::to_string(p), 2001, static_cast<std::int16_t>(p % 3 == 0)}});
    }
    HostData data = MakeHostData(151, cloaked);
    data.players.resize(static_cast<std::size_t>(c.players) * 126 + 100);  // and a partial record
    data.ships.resize(static_cast<std::size_t>(c.ships) * 115);
    MemoryFileSystem files;
    PutHostData(files, data);
    FixedClock clock;
    const InProcessRun run = RunInProcess({"0", "data"}, files, clock);
    EXPECT_EQ(run.outcome.exit_status(), 100);
    ASSERT_TRUE(run.outcome.failure().has_value());
    EXPECT_EQ(*run.outcome.failure(), (IoFailure{100, c.file, FileOperation::kRead}));
    const ExpectedPass expected = ExpectEveryCloakToFail(data, 2, c.last_handled);
    EXPECT_EQ(files.Contents(PlayersName()), expected.players);
    EXPECT_EQ(files.Contents(ShipsName()), expected.ships);
    EXPECT_EQ(LinesOf(files.Contents(LogName())).size(),
              static_cast<std::size_t>(c.last_handled - 1));
  }
}

// A device that cannot read one record: the pass reads the records of each
// file together, and where that read fails, one by one, so that the players
// before the bad record are handled and the run stops at it.
TEST_F(CloakFailurePassTest, ARecordThatCannotBeReadStopsTheRunAfterTheLowerPlayers) {
  for (const HostFile bad_file : {HostFile::kPlayers, HostFile::kShips}) {
    std::vector<std::pair<int, PlayerSetup>> cloaked;
    for (int p = 2; p <= 150; ++p) cloaked.push_back({p, {"P" + std::to_string(p), 2001, 0}});
    const HostData data = MakeHostData(151, cloaked);
    MemoryFileSystem files;
    PutHostData(files, data);
    const std::string bad_name = bad_file == HostFile::kPlayers ? PlayersName() : ShipsName();
    // The first read of the file is the one of all records; then record n is
    // its read number n.
    constexpr int kBadRecord = 40;
    files.SetFaultRule(
        [&bad_name, reads = 0](const FileCall& call) mutable -> std::optional<Fault> {
          if (call.kind != CallKind::kRead || call.name != bad_name) return std::nullopt;
          ++reads;
          if (reads == 1 || reads == kBadRecord) return FailWith(ErrorKind::kDeviceFailure);
          return std::nullopt;
        });
    FixedClock clock;
    const InProcessRun run = RunInProcess({"0", "data"}, files, clock);
    EXPECT_EQ(run.outcome.exit_status(), 162);
    ASSERT_TRUE(run.outcome.failure().has_value());
    EXPECT_EQ(*run.outcome.failure(), (IoFailure{162, bad_file, FileOperation::kRead}));
    const ExpectedPass expected = ExpectEveryCloakToFail(data, 2, kBadRecord - 1);
    EXPECT_EQ(files.Contents(PlayersName()), expected.players);
    EXPECT_EQ(files.Contents(ShipsName()), expected.ships);
  }
}

// Each effect of a failure is made durable before the next is made: the
// message before the line is written, a new log's entry and the line before
// the records are written back, and the record that changed (not the one
// written back unchanged) before the next player's message and the end.
TEST_F(CloakFailurePassTest, EachEffectIsOnTheDiskBeforeTheNextIsMade) {
  PutHostData(files_, MakeHostData(151, {{5, {"Ann", 2001, 0}}, {6, {"Bob", 2001, 2}}}));
  ASSERT_EQ(RunInProcess({"0", "data"}, files_, clock_).outcome.exit_status(), 0);
  std::vector<std::pair<CallKind, std::string>> changes;
  for (const FileCall& call : files_.calls()) {
    if (call.kind == CallKind::kWrite || call.kind == CallKind::kTruncate ||
        call.kind == CallKind::kCreate || call.kind == CallKind::kSync ||
        call.kind == CallKind::kSyncFolder) {
      changes.emplace_back(call.kind, call.name);
    }
  }
  // The log's check before the first message is a create that is only
  // asked about.
  const std::vector<std::pair<CallKind, std::string>> expected = {
      {CallKind::kCreate, LogName()},     {CallKind::kWrite, MessagesName()},
      {CallKind::kSync, MessagesName()},  {CallKind::kCreate, LogName()},
      {CallKind::kSyncFolder, kDataPath}, {CallKind::kWrite, LogName()},
      {CallKind::kSync, LogName()},       {CallKind::kWrite, PlayersName()},
      {CallKind::kWrite, ShipsName()},    {CallKind::kSync, PlayersName()},
      {CallKind::kWrite, MessagesName()}, {CallKind::kSync, MessagesName()},
      {CallKind::kWrite, LogName()},      {CallKind::kSync, LogName()},
      {CallKind::kWrite, PlayersName()},  {CallKind::kWrite, ShipsName()},
      {CallKind::kSync, ShipsName()},
  };
  EXPECT_EQ(changes, expected);

  // Without a failure nothing is synced.
  MemoryFileSystem quiet;
  PutHostData(quiet, MakeHostData(151, {}));
  ASSERT_EQ(RunInProcess({"0", "data"}, quiet, clock_).outcome.exit_status(), 0);
  for (const FileCall& call : quiet.calls()) {
    EXPECT_NE(call.kind, CallKind::kSync) << call.name;
    EXPECT_NE(call.kind, CallKind::kSyncFolder) << call.name;
  }
}

// A sync that fails stops the run as a failed write does, at the operation
// 0009 of the file it syncs, before the effect that had to follow it.
TEST_F(CloakFailurePassTest, AFailedSyncStopsTheRunBeforeTheNextEffect) {
  const HostData data = MakeHostData(151, {{5, {"Ann", 2001, 0}}});
  const struct {
    std::string file;
    HostFile place;
    bool line_written;
    bool records_written;
  } cases[] = {
      {MessagesName(), HostFile::kMessages, false, false},
      {LogName(), HostFile::kEventLog, true, false},
      {PlayersName(), HostFile::kPlayers, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    MemoryFileSystem files;
    PutHostData(files, data);
    files.SetFaultRule([&c](const FileCall& call) -> std::optional<Fault> {
      if (call.kind == CallKind::kSync && call.name == c.file)
        return FailWith(ErrorKind::kDeviceFailure);
      return std::nullopt;
    });
    const InProcessRun run = RunInProcess({"0", "data"}, files, clock_);
    EXPECT_EQ(run.outcome.exit_status(), 162);
    EXPECT_EQ(*run.outcome.failure(), (IoFailure{162, c.place, FileOperation::kSync}));
    EXPECT_EQ(files.Has(LogName()) && !files.Contents(LogName()).empty(), c.line_written);
    EXPECT_EQ(files.Contents(PlayersName()) != data.players, c.records_written);
    EXPECT_EQ(MessagesAfter(files.Contents(MessagesName()), 3).size(), 1u);
  }
}

TEST_F(CloakFailurePassTest, AFailedLogLeavesTheMessagePostedAndTheRecordsUnwritten) {
  HostData data = MakeHostData(151, {{5, {"Ann", 2001, 0}}, {6, {"Bob", 2001, 2}}});
  PutHostData(files_, data);
  files_.SetFaultRule([](const FileCall& call) -> std::optional<Fault> {
    if (call.kind == CallKind::kWrite && call.name == LogName())
      return FailWith(ErrorKind::kNoRoom);
    return std::nullopt;
  });
  const InProcessRun run = RunInProcess({"0", "data"}, files_, clock_);
  EXPECT_EQ(run.outcome.exit_status(), 101);
  EXPECT_EQ(*run.outcome.failure(), (IoFailure{101, HostFile::kEventLog, FileOperation::kWrite}));
  EXPECT_EQ(files_.Contents(PlayersName()), data.players);
  EXPECT_EQ(files_.Contents(ShipsName()), data.ships);
  const auto posted = MessagesAfter(files_.Contents(MessagesName()), 3);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(MessageText(posted[0]), kDroppedText);
  EXPECT_EQ(ToPlayer(posted[0]), 5);
  EXPECT_EQ(run.console_text.find("Player #5"), std::string::npos);
}

TEST_F(CloakFailurePassTest, AFailedShipWriteLeavesThePlayerRecordWritten) {
  HostData data = MakeHostData(151, {{5, {"Ann", 2001, 0}}, {6, {"Bob", 2001, 2}}});
  PutHostData(files_, data);
  files_.SetFaultRule([](const FileCall& call) -> std::optional<Fault> {
    if (call.kind == CallKind::kWrite && call.name == ShipsName())
      return FailWith(ErrorKind::kDeviceFailure);
    return std::nullopt;
  });
  const InProcessRun run = RunInProcess({"0", "data"}, files_, clock_);
  EXPECT_EQ(*run.outcome.failure(), (IoFailure{162, HostFile::kShips, FileOperation::kWrite}));
  EXPECT_EQ(files_.Contents(PlayersName()), ExpectEveryCloakToFail(data, 2, 5).players);
  EXPECT_EQ(files_.Contents(ShipsName()), data.ships);
  EXPECT_EQ(MessagesAfter(files_.Contents(MessagesName()), 3).size(), 1u);
  EXPECT_EQ(LinesOf(files_.Contents(LogName())),
            std::vector<std::string>{"Player #5 (Ann) had cloaking failer"});
}

// A file-size limit, as the system keeps one, on the writes to one file:
// a write that would reach past `limit` takes the bytes below it and then
// fails with EFBIG.
class OneFileSizeLimit final : public FileSystemWrapper {
 public:
  OneFileSizeLimit(FileSystem& target, std::string name, std::uint64_t limit)
      : FileSystemWrapper(target), name_(std::move(name)), limit_(limit) {}

  // `name_` is the file's whole name, in the data folder.
  OpenResult OpenExisting(FolderHandle folder, const std::string& name) override {
    const OpenResult opened = FileSystemWrapper::OpenExisting(folder, name);
    if (kDataPath + name == name_) limited_ = opened.handle;
    return opened;
  }
  TransferResult WriteAt(FileHandle handle, std::uint64_t offset,
                         std::span<const std::uint8_t> bytes) override {
    if (handle != limited_ || offset + bytes.size() <= limit_) {
      return FileSystemWrapper::WriteAt(handle, offset, bytes);
    }
    if (offset >= limit_) return TransferResult{0, SystemErrorOf(ErrorKind::kNoRoom)};
    const TransferResult part = FileSystemWrapper::WriteAt(
        handle, offset, bytes.first(static_cast<std::size_t>(limit_ - offset)));
    return TransferResult{part.count,
                          part.error.ok() ? SystemErrorOf(ErrorKind::kNoRoom) : part.error};
  }

 private:
  std::string name_;
  std::uint64_t limit_;
  FileHandle limited_ = -1;
};

// The same limit on the real files stops the player's write first (see the
// program's tests): here each file's limit is met on its own.
TEST(ShortRecordWrite, ALimitAtAnyByteOfEitherRecordLeavesItAsItWas) {
  constexpr int kPlayer = 5;
  const struct {
    HostFile file;
    std::string name;
    std::size_t record_size;
    HostData data;
  } cases[] = {
      // Both bytes of the status word change (2230 becomes 230), or both of
      // the reserve (256 becomes 255).
      {HostFile::kPlayers, PlayersName(), 126, MakeHostData(151, {{kPlayer, {"Ann", 2230, 0}}})},
      {HostFile::kShips, ShipsName(), 115, MakeHostData(151, {{kPlayer, {"Bob", 2230, 256}}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int torn = 0;
    for (std::size_t fits = 0; fits < c.record_size; ++fits) {
      SCOPED_TRACE(fits);
      MemoryFileSystem memory;
      PutHostData(memory, c.data);
      OneFileSizeLimit files(memory, c.name, kPlayer * c.record_size + fits);
      FixedClock clock;
      const InProcessRun run = RunInProcess({"0", "data"}, files, clock);
      ASSERT_TRUE(run.outcome.failure().has_value());
      EXPECT_EQ(*run.outcome.failure(), (IoFailure{101, c.file, FileOperation::kWrite}));
      EXPECT_EQ(memory.Contents(ShipsName()), c.data.ships);
      EXPECT_EQ(memory.Contents(PlayersName()), c.data.players);
      const Bytes& now = memory.Contents(c.name);
      const Bytes& old = c.file == HostFile::kPlayers ? c.data.players : c.data.ships;
      const Bytes& changed = c.file == HostFile::kPlayers
                                 ? ExpectEveryCloakToFail(c.data, 2, 150).players
                                 : ExpectEveryCloakToFail(c.data, 2, 150).ships;
      if (now != old && now != changed) ++torn;
    }
    std::printf("[ figures  ] limit at each byte of %s's record %d: %zu runs, %d torn\n",
                c.name.c_str(), kPlayer, c.record_size, torn);
  }
}

TEST_F(CloakFailurePassTest, ClosesTheFilesInOrderAndReportsAFailedClose) {
  Run(MakeHostData(151, {}));
  std::vector<std::string> closed;
  for (const FileCall& call : files_.calls()) {
    if (call.kind == CallKind::kClose) closed.push_back(call.name);
  }
  ASSERT_GE(closed.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(closed.end() - 3, closed.end()),
            (std::vector<std::string>{PlayersName(), MessagesName(), ShipsName()}));

  MemoryFileSystem files;
  PutHostData(files, MakeHostData(151, {}));
  int closes = 0;
  files.SetFaultRule([&](const FileCall& call) -> std::optional<Fault> {
    // The message file's one close, at the end of the pass.
    if (call.kind == CallKind::kClose && call.name == MessagesName() && ++closes == 1) {
      return FailWith(ErrorKind::kDeviceFailure);
    }
    return std::nullopt;
  });
  const InProcessRun run = RunInProcess({"0", "data"}, files, clock_);
  EXPECT_EQ(*run.outcome.failure(), (IoFailure{162, HostFile::kMessages, FileOperation::kClose}));
}

TEST_F(CloakFailurePassTest, ARecloakedPlayerLosesTheCloakInTheNextRun) {
  Run(MakeHostData(151, {{4, {"Ann", 2042, 1}}}));
  const Bytes after_first = files_.Contents(ShipsName());
  EXPECT_EQ(after_first[4 * 115 + 87], 0);
  HostData second{files_.Contents(PlayersName()), after_first, files_.Contents(MessagesName())};
  PutHostData(files_, second);
  RunInProcess({"0", "data"}, files_, clock_);
  EXPECT_EQ(files_.Contents(PlayersName())[4 * 126 + 92], 42);
  EXPECT_EQ(LinesOf(files_.Contents(LogName())),
            (std::vector<std::string>{"Player #4 (Ann) had cloaking failer. Recloaked.",
                                      "Player #4 (Ann) had cloaking failer"}));
  const auto posted = MessagesAfter(files_.Contents(MessagesName()), 3);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(MessageText(posted[0]), kRecloakedText);
  EXPECT_EQ(MessageText(posted[1]), kDroppedText);
}

// Four bytes that the host game writes into a record while the pass is on.
struct HostWrite {
  std::size_t offset;
  std::array<std::uint8_t, 4> bytes;
};

// The host game at work in the data folder: at the pass's first write (the
// message to player 2) it writes into player 100's and ship 100's records
// through its own opens of the files.
class HostGameWritingAtPlayerTwo final : public FileSystemWrapper {
 public:
  HostGameWritingAtPlayerTwo(MemoryFileSystem& files, HostWrite player, HostWrite ship)
      : FileSystemWrapper(files), player_(player), ship_(ship) {}

  TransferResult WriteAt(FileHandle handle, std::uint64_t offset,
                         std::span<const std::uint8_t> bytes) override {
    if (!written_) {
      written_ = true;
      Write("twdata.dat", 100 * kPlayerRecordSize + player_.offset, player_.bytes);
      Write("ShipFile.dat", 100 * kShipRecordSize + ship_.offset, ship_.bytes);
    }
    return FileSystemWrapper::WriteAt(handle, offset, bytes);
  }

 private:
  void Write(const std::string& name, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    const FolderResult folder = target().OpenFolder(kDataPath);
    ASSERT_TRUE(folder.error.ok());
    const OpenResult opened = target().OpenExisting(folder.folder, name);
    ASSERT_TRUE(opened.error.ok());
    EXPECT_EQ(target().WriteAt(opened.handle, offset, bytes).count, bytes.size());
    EXPECT_TRUE(target().Close(opened.handle).ok());
    EXPECT_TRUE(target().CloseFolder(folder.folder).ok());
  }

  HostWrite player_;
  HostWrite ship_;
  bool written_ = false;
};

// What the host game wrote while the pass was at player 2 is in the records
// when the pass reaches player 100: its outcome follows from them, and their
// write-back keeps the host's bytes.
TEST(CloakFailurePassBesideTheHostGame, AWriteOfTheHostGameDuringThePassStays) {
  const struct {
    const char* label;
    std::int16_t reserve;
    HostWrite player;
    HostWrite ship;
  } cases[] = {
      {"the cloak drops", 0, {100, {0xA1, 0xA2, 0xA3, 0xA4}}, {40, {0xB1, 0xB2, 0xB3, 0xB4}}},
      {"a reserve unit is spent",
       1,
       {100, {0xA1, 0xA2, 0xA3, 0xA4}},
       {40, {0xB1, 0xB2, 0xB3, 0xB4}}},
      // The status word, at 92, now 100: the player is no longer cloaked.
      {"the host uncloaked the player",
       0,
       {92, {100, 0, 0xA3, 0xA4}},
       {40, {0xB1, 0xB2, 0xB3, 0xB4}}},
      // The reserve, at 87, now 3: the failure spends one.
      {"the host gave the ship a reserve",
       0,
       {100, {0xA1, 0xA2, 0xA3, 0xA4}},
       {87, {3, 0, 0xB3, 0xB4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const HostData data =
        MakeHostData(151, {{2, {"Ann", 2001, 0}}, {100, {"Zed", 2500, c.reserve}}});
    HostData as_the_host_left_it = data;
    std::copy(c.player.bytes.begin(), c.player.bytes.end(),
              as_the_host_left_it.players.begin() +
                  static_cast<long>(100 * kPlayerRecordSize + c.player.offset));
    std::copy(c.ship.bytes.begin(), c.ship.bytes.end(),
              as_the_host_left_it.ships.begin() +
                  static_cast<long>(100 * kShipRecordSize + c.ship.offset));
    MemoryFileSystem memory;
    PutHostData(memory, data);
    HostGameWritingAtPlayerTwo files(memory, c.player, c.ship);
    FixedClock clock;
    const InProcessRun run = RunInProcess({"0", "data"}, files, clock);
    EXPECT_EQ(run.outcome.exit_status(), 0);
    const ExpectedPass expected = ExpectEveryCloakToFail(as_the_host_left_it);
    const Bytes& players = memory.Contents(PlayersName());
    const Bytes& ships = memory.Contents(ShipsName());
    const bool player_kept =
        Record(players, kPlayerRecordSize, 100) == Record(expected.players, kPlayerRecordSize, 100);
    const bool ship_kept =
        Record(ships, kShipRecordSize, 100) == Record(expected.ships, kShipRecordSize, 100);
    std::printf(
        "[ figures  ] %s: the host's write into player 100's record %s, into ship 100's %s\n",
        c.label, player_kept ? "kept" : "undone", ship_kept ? "kept" : "undone");
    EXPECT_TRUE(player_kept) << "player 100's record";
    EXPECT_TRUE(ship_kept) << "ship 100's record";
    EXPECT_TRUE(players == expected.players);
    EXPECT_TRUE(ships == expected.ships);
    EXPECT_EQ(LinesOf(memory.Contents(LogName())), expected.log_lines);
    const auto posted = MessagesAfter(memory.Contents(MessagesName()), 3);
    ASSERT_EQ(posted.size(), expected.messages.size());
    for (std::size_t i = 0; i < posted.size(); ++i) {
      EXPECT_EQ(MessageText(posted[i]), expected.messages[i].text);
      EXPECT_EQ(ToPlayer(posted[i]), expected.messages[i].to_player);
    }
  }
}

// The host game rotates its log while the pass is on: at the message to the
// second player whose cloak fails it renames the log away and starts a new
// one of one line and an end mark. The first line stays in the old log;
// every later one goes into the new log's text, before which nothing of the
// run's stands.
TEST(CloakFailurePassBesideTheHostGame, ALogRotatedDuringThePassGetsTheLaterLinesInItsText) {
  const HostData data = MakeHostData(
      151,
      {{3, {"Ann", 2001, 0}}, {4, {"Bo", 2001, 0}}, {5, {"Cy", 2001, 0}}, {6, {"Di", 2001, 0}}});
  const std::string old_log =
      "The game's old log, long enough for its end to lie past a new one\r\n";
  const std::string rotated_log = LogName() + ".1";
  MemoryFileSystem files;
  PutHostData(files, data);
  files.Put(LogName(), Bytes(old_log.begin(), old_log.end()));
  files.SetFaultRule([&files, &rotated_log, messages = 0](const FileCall& call) mutable {
    if (call.kind == CallKind::kWrite && call.name == MessagesName() && ++messages == 2) {
      files.Put(rotated_log, files.Contents(LogName()));
      const std::string new_log = "New log\r\n\x1a";
      files.ReplaceByRename(LogName(), Bytes(new_log.begin(), new_log.end()));
    }
    return std::optional<Fault>{};
  });
  FixedClock clock;
  const InProcessRun run = RunInProcess({"0", "data"}, files, clock);
  EXPECT_EQ(run.outcome.exit_status(), 0);
  const std::vector<std::string> lines = ExpectEveryCloakToFail(data).log_lines;
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(LinesOf(files.Contents(rotated_log)),
            (std::vector<std::string>{old_log.substr(0, old_log.size() - 2), lines[0]}));
  EXPECT_EQ(LinesOf(files.Contents(LogName())),
            (std::vector<std::string>{"New log", lines[1], lines[2], lines[3]}));
}

// A log that this run cannot write is found out before the first message is
// posted: the run stops with the code and place that the log's line would
// meet, having changed nothing. The read-only log and the refused create are
// made by the memory files, which refuse them as the system would refuse a
// user who may not write them.
TEST(CloakFailurePassWithAnUnwritableLog, StopsBeforeTheFirstMessageHavingChangedNothing) {
  const struct {
    const char* label;
    std::function<void(MemoryFileSystem&)> make_log;
    IoFailure stop;
  } cases[] = {
      {"a read-only log",
       [](MemoryFileSystem& files) {
         files.PutReadOnly(LogName(), {'o', 'l', 'd', '\r', '\n'});
       },
       {5, HostFile::kEventLog, FileOperation::kOpen}},
      {"a folder in the log's place",
       [](MemoryFileSystem& files) { files.PutDirectory(LogName()); },
       {5, HostFile::kEventLog, FileOperation::kOpen}},
      {"no log, and a folder that takes no new files",
       [](MemoryFileSystem& files) {
         files.SetFaultRule([](const FileCall& call) -> std::optional<Fault> {
           if (call.kind == CallKind::kCreate) return FailWith(ErrorKind::kDenied);
           return std::nullopt;
         });
       },
       {5, HostFile::kEventLog, FileOperation::kCreate}},
      {"two logs that differ in letter case only",
       [](MemoryFileSystem& files) {
         files.Put(std::string(kDataPath) + "TWOPENG.DAT", {});
         files.Put(std::string(kDataPath) + "TwOpEnG.dAt", {});
       },
       {5, HostFile::kEventLog, FileOperation::kOpen}},
  };
  constexpr int kNights = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const HostData data = MakeHostData(151, {{5, {"Ann", 2001, 0}}, {6, {"Bob", 2001, 2}}});
    MemoryFileSystem files;
    PutHostData(files, data);
    c.make_log(files);
    for (int night = 0; night < kNights; ++night) {
      FixedClock clock;
      const InProcessRun run = RunInProcess({"0", "data"}, files, clock);
      EXPECT_EQ(run.outcome.exit_status(), c.stop.code);
      ASSERT_TRUE(run.outcome.failure().has_value());
      EXPECT_EQ(*run.outcome.failure(), c.stop);
      EXPECT_EQ(run.console_text.find("Player #5"), std::string::npos);
      // A stopped run leaves its files open to the end of its process.
      files.EndProcess();
    }
    const auto messages_posted =
        static_cast<int>(MessagesAfter(files.Contents(MessagesName()), 3).size());
    std::printf("[ figures  ] %s: %d runs, %d messages posted\n", c.label, kNights,
                messages_posted);
    EXPECT_EQ(messages_posted, 0);
    EXPECT_TRUE(files.Contents(PlayersName()) == data.players);
    EXPECT_TRUE(files.Contents(ShipsName()) == data.ships);
    EXPECT_TRUE(files.Contents(MessagesName()) == data.messages);
  }
}

// Runs in which no message is posted, no cloak having failed or the one that
// failed having a negative reserve, never touch the log, writable or not.
TEST(CloakFailurePassWithAnUnwritableLog, ARunWithoutAMessageNeverTouchesTheLog) {
  for (const std::int16_t reserve : {std::int16_t{-1}, std::int16_t{0}}) {
    const std::int16_t status = reserve < 0 ? 2001 : 100;
    MemoryFileSystem files;
    PutHostData(files, MakeHostData(151, {{5, {"Ann", status, reserve}}}));
    files.PutReadOnly(LogName(), {'o', 'l', 'd', '\r', '\n'});
    FixedClock clock;
    EXPECT_EQ(RunInProcess({"0", "data"}, files, clock).outcome.exit_status(), 0);
    for (const FileCall& call : files.calls()) EXPECT_NE(call.name, LogName());
  }
}

// Every reading of the clock made to fail in turn, at a moment of the day
// that asks for few readings, so that each one can. A run is refused, with
// the clock's line, before the player whose draws or stamp the failed
// reading was for: every player before it done, it and every player after
// it as they were, and no message with a time other than the clock's. So
// each later first failure leaves as many players done or one more, the
// failure of the very last reading (the last player's stamp) all but that
// player; a failure at the first reading, at start-up, changes nothing at
// all; past the last reading the pass is whole.
TEST(CloakFailurePassWithAFailingClock, EveryReadingThatFailsStopsTheRunBeforeItsPlayer) {
  // A system that refuses the clock.
  const SystemError kClockFailure = SystemErrorOf(ErrorKind::kNotSupported);
  const HostData data = TwoCloaked();
  const std::vector<CloakFailureEffect> effects = EffectsAtProbZero(data);
  const int failures = static_cast<int>(effects.size());
  const auto readings_at = [&data](const LocalDateTime& moment) {
    MemoryFileSystem files;
    PutHostData(files, data);
    FixedClock clock(moment);
    static_cast<void>(RunInProcess({"0", "data"}, files, clock));
    return clock.readings();
  };
  LocalDateTime moment{2023, 5, 3, 13, 7, 0, 0};
  int readings = readings_at(moment);
  for (int second = 1; second < 60; ++second) {
    const LocalDateTime candidate{2023, 5, 3, 13, 7, second, 0};
    if (const int fewer = readings_at(candidate); fewer < readings) {
      readings = fewer;
      moment = candidate;
    }
  }
  const std::string refused =
      ClockMessage(kClockFailure) + "\r\n" + std::string(kClockExplanation) + "\r\n";
  const std::string time_text =
      "01:07:" + std::string(moment.second < 10 ? "0" : "") + std::to_string(moment.second) + " PM";
  int done_before = 0;
  for (int first_failing = 1; first_failing <= readings + 1; ++first_failing) {
    SCOPED_TRACE("readings from " + std::to_string(first_failing) + " of " +
                 std::to_string(readings) + " fail");
    MemoryFileSystem files;
    PutHostData(files, data);
    files.Put(LogName(), MarkedLog());
    FixedClock clock(moment);
    clock.FailFrom(first_failing, kClockFailure);
    const InProcessRun run = RunInProcess({"0", "data"}, files, clock);
    const HostFolderFiles now{files.Contents(PlayersName()), files.Contents(ShipsName()),
                              files.Contents(MessagesName()), true, files.Contents(LogName())};
    PassProgress progress;
    EXPECT_EQ(
        CheckPartialPass(data, effects, true, MarkedLog(), OldLogText(), now, false, progress), "");
    for (const MessageRecord& posted :
         MessagesAfter(now.messages, data.messages.size() / kMessageRecordSize)) {
      EXPECT_EQ(StoredTimeText(posted), time_text);
      EXPECT_EQ(StoredDateText(posted), "05/03/35");
    }
    EXPECT_EQ(progress.posts, progress.records);
    EXPECT_EQ(progress.lines, progress.records);
    EXPECT_GE(progress.records, done_before);
    EXPECT_LE(progress.records, done_before + 1);
    done_before = progress.records;
    if (first_failing > readings) {
      EXPECT_EQ(run.outcome.exit_status(), 0);
      EXPECT_EQ(progress.records, failures);
      continue;
    }
    EXPECT_EQ(run.outcome.exit_status(), kExitRefused);
    EXPECT_FALSE(run.outcome.failure().has_value());
    EXPECT_NE(run.console_text.find(refused), std::string::npos) << run.console_text;
    if (first_failing == 1) {
      EXPECT_TRUE(files.Contents(MessagesName()) == data.messages);
      EXPECT_TRUE(files.Contents(LogName()) == MarkedLog());
    }
    if (first_failing == readings) {
      EXPECT_EQ(progress.records, failures - 1);
    }
  }
}

}  // namespace
}  // namespace glimrax::testing
