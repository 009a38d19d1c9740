// Whole runs of the built program on data folders made here, with every byte
// of every file compared afterwards, as well as the exit status, standard
// output and the console text.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "expected_pass.h"
#include "host_files.h"
#include "program_run.h"
#include "startup/data_path.h"

namespace glimrax::testing {
namespace {

// Each test builds a set of host files in memory, runs the real executable on a temporary folder
// that holds them, and compares what is left on disk and on the output streams with a separately
// computed result. Write puts the three record files in place and keeps their starting bytes in
// data_, while Run brackets the process between two clock readings. ExpectMessages needs both, the
// bytes to find where new records begin and the readings to bound their time stamps, so Write and
// Run must come before it. ExpectEveryCloakToFail turns the starting data into the expected
// records, messages and log lines.
const std::string kConsoleBeforePass =
    "\n\n\nGlimrax v1.01 - by the Glimrax developers\n"
    "Random cloak failures for the players of the host game\n\n"
    "Integrity check: program file intact.\n\n"
    "Probability of cloak failer: 0\n\n";

// Pads a one-digit number, so 7 gives "07" and 12 stays "12"; a longer number is not cut, which is
// why the year is reduced modulo 100 first.
std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The stamp texts of a message posted at `when`, worked out here from the
// host game's conventions: twelve-hour clock, year plus 12.
std::pair<std::string, std::string> StampsAt(std::time_t when) {
  // The conversion uses the time zone of the test process, so the stamps can match only if the
  // program runs in the same zone.
  std::tm local{};
  ::localtime_r(&when, &local);
  // Hours 0 and 12 both become 12 and 13 becomes 1; the suffix comes from the unreduced hour, so
  // five past midnight reads "12:05:00 AM".
  const int hours = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  const std::string time = TwoDigits(hours) + ":" + TwoDigits(local.tm_min) + ":" +
                           TwoDigits(local.tm_sec) + (local.tm_hour < 12 ? " AM" : " PM");
  // tm_mon counts from 0 and tm_year from 1900, so a date in 2024 has tm_year 124 and gives (124 +
  // 1900 + 12) % 100 = 36.
  const std::string date = TwoDigits(local.tm_mon + 1) + "/" + TwoDigits(local.tm_mday) + "/" +
                           TwoDigits((local.tm_year + 1900 + 12) % 100);
  return {time, date};
}

// The whole record that a post of `message` at `when` stores.
Bytes PostedRecord(const ExpectedMessage& message, std::time_t when) {
  // Starting from zeros fixes the bytes after the text as well, so leftovers behind a short
  // message would fail the comparison. The text has 160 bytes, 1 to 160, between its length byte
  // and the player number at 161.
  Bytes record(186, 0);
  record[0] = static_cast<std::uint8_t>(message.text.size());
  std::copy(message.text.begin(), message.text.end(), record.begin() + 1);
  // The player number is stored low byte first: 150 becomes 0x96, 0x00.
  record[161] = static_cast<std::uint8_t>(message.to_player & 0xFF);
  record[162] = static_cast<std::uint8_t>((message.to_player >> 8) & 0xFF);
  record[163] = 0xFD;
  record[164] = 0xFF;
  const auto [time, date] = StampsAt(when);
  // Both stamps carry a length byte in front: eleven characters of time fill 166 to 176, and eight
  // of date fill 178 to 185, the last byte of the record.
  record[165] = 11;
  std::copy(time.begin(), time.end(), record.begin() + 166);
  record[177] = 8;
  std::copy(date.begin(), date.end(), record.begin() + 178);
  return record;
}

class PassProgramTest : public ::testing::Test {
 protected:
  // The name as the program forms it: the folder in its system's form.
  std::string Path(const std::string& name) const {
    // The expected error texts contain these paths, so they must match the program's own spelling
    // character for character.
    return WithFinalSeparator(folder_.path()) + name;
  }

  void Write(const HostData& data) {
    // This copy stays the state before the run. The log is not written or removed here, so a test
    // that calls Write repeatedly has to clear twopeng.dat itself.
    data_ = data;
    WriteFileBytes(Path("twdata.dat"), data.players);
    WriteFileBytes(Path("ShipFile.dat"), data.ships);
    WriteFileBytes(Path("twsmf.dat"), data.messages);
  }

  ProgramRun Run(const std::string& prob = "0") {
    started_ = PreciseNow();
    ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {prob, folder_.path()});
    ended_ = PreciseNow();
    return run;
  }

  // std::time() reads a coarse clock that can lag the program's by a tick.
  static std::time_t PreciseNow() {
    // If the second reading lagged behind the program's clock, ended_ could fall one second before
    // a stamp just written, and a correct record would be rejected.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
  }

  // Every byte of the message file: the old records, then one new record for
  // each expected message, stamped at some second of the run.
  void ExpectMessages(const std::vector<ExpectedMessage>& messages) {
    const Bytes file = ReadFileBytes(Path("twsmf.dat"));
    // The size has to be settled first, because std::equal below reads as many bytes from the file
    // as the old data has. With 3 old records and 2 new messages it must be 5 * 186 = 930.
    ASSERT_EQ(file.size(), data_.messages.size() + 186 * messages.size());
    EXPECT_TRUE(std::equal(data_.messages.begin(), data_.messages.end(), file.begin()));
    for (std::size_t i = 0; i < messages.size(); ++i) {
      // New records are numbered on from the old ones, which requires the old data to be a whole
      // number of records.
      const Bytes stored = Record(file, 186, data_.messages.size() / 186 + i);
      std::set<Bytes> allowed;
      // One candidate is built for each second from start to end, both included, so a run that
      // crosses a second boundary still passes. Each message is checked on its own, with no check
      // that stamps rise from one to the next.
      for (std::time_t when = started_; when <= ended_; ++when) {
        allowed.insert(PostedRecord(messages[i], when));
      }
      EXPECT_EQ(allowed.count(stored), 1u) << "message " << i;
    }
  }

  void ExpectRecordFiles(const Bytes& players, const Bytes& ships) {
    EXPECT_EQ(ReadFileBytes(Path("twdata.dat")), players);
    EXPECT_EQ(ReadFileBytes(Path("ShipFile.dat")), ships);
  }

  std::string ConsoleWithLines(const std::vector<std::string>& lines,
                               const std::string& prob = "0") {
    std::string text = kConsoleBeforePass;
    // The search text includes the line end, so it finds only the probability line; the four
    // characters are replaced and the blank line after it stays.
    text.replace(text.find(": 0\n"), 4, ": " + prob + "\n");
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }

  TemporaryFolder folder_;
  HostData data_;
  std::time_t started_ = 0;
  std::time_t ended_ = 0;
};

TEST_F(PassProgramTest, CarriesOutTheOutcomeTableOnEveryByteOfEveryFile) {
  // The setups sit on the edges of the rule: 2001 fails but 2000 does not, a reserve of 1 or 7
  // leads to a recloak, and Eve's reserve of -1 keeps her out of the log. An empty name is still
  // reported, as "()".
  Write(MakeHostData(151, {{2, {"Ann", 2001, 0}},
                           {3, {"Bob", 2000, 0}},
                           {4, {"Cy", 2150, 1}},
                           {5, {"Dee", 4000, 7}},
                           {6, {"Eve", 2500, -1}},
                           {7, {"", 2001, 0}},
                           {150, {"Last", 2222, 0}}}));
  const Bytes old_log = {'o', 'l', 'd', '\r', '\n', 0x1A};
  WriteFileBytes(Path("twopeng.dat"), old_log);

  const ProgramRun run = Run();
  const ExpectedPass expected = ExpectEveryCloakToFail(data_);
  // The helper's lines are checked against a list written by hand before the later comparisons
  // rely on its result.
  ASSERT_EQ(
      expected.log_lines,
      (std::vector<std::string>{
          "Player #2 (Ann) had cloaking failer", "Player #4 (Cy) had cloaking failer. Recloaked.",
          "Player #5 (Dee) had cloaking failer. Recloaked.", "Player #7 () had cloaking failer",
          "Player #150 (Last) had cloaking failer"}));
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.standard_error, ConsoleWithLines(expected.log_lines));
  ExpectRecordFiles(expected.players, expected.ships);
  ExpectMessages(expected.messages);
  // The 0x1A that ended the old log is gone: the new lines start in its place. They end in CR LF
  // here, but in LF alone on the console.
  std::string log = "old\r\n";
  for (const std::string& line : expected.log_lines) log += line + "\r\n";
  EXPECT_EQ(ReadFileBytes(Path("twopeng.dat")), Bytes(log.begin(), log.end()));
}

TEST_F(PassProgramTest, LeavesRecordsOutsideTwoTo150AndLongFilesAsTheyWere) {
  std::vector<std::pair<int, PlayerSetup>> everyone;
  for (int p = 0; p < 170; ++p) everyone.push_back({p, {"P" + std::to_string(p), 2001, 0}});
  HostData data = MakeHostData(170, everyone, 5);
  // Added before Write, so the stray byte is part of the expected file and must survive the run.
  data.players.push_back(0x42);  // a partial record after record 169
  Write(data);
  const ProgramRun run = Run("1");
  EXPECT_EQ(run.exit_status, 0);
  const ExpectedPass expected = ExpectEveryCloakToFail(data_);
  // Players 2 to 150 make 150 - 2 + 1 = 149 lines, although all 170 records are set up as cloaked.
  EXPECT_EQ(expected.log_lines.size(), 149u);
  ExpectRecordFiles(expected.players, expected.ships);
  ExpectMessages(expected.messages);
  EXPECT_EQ(run.standard_error, ConsoleWithLines(expected.log_lines, "1"));
}

// A log past 4 GiB, as years of nightly lines can make it (sparse here, its
// text at its end): the run finds its end mark there and appends after the
// text, on 32-bit machines too, where such a file needs 64-bit offsets.
TEST_F(PassProgramTest, ALogPast4GiBTakesItsLinesAtItsEnd) {
  Write(MakeHostData(151, {{2, {"Ann", 2001, 0}}}));
  const std::string log = Path("twopeng.dat");
  const std::string old_text = "old\r\n";
  constexpr std::uintmax_t kGap = std::uintmax_t{5} << 30;
  std::ofstream(log, std::ios::binary).flush();
  std::filesystem::resize_file(log, kGap);
  std::ofstream(log, std::ios::binary | std::ios::app) << old_text << '\x1A';

  const ProgramRun run = Run();
  EXPECT_EQ(run.exit_status, 0) << run.standard_error;
  const std::string end = old_text + "Player #2 (Ann) had cloaking failer\r\n";
  ASSERT_EQ(std::filesystem::file_size(log), kGap + end.size());
  std::ifstream written(log, std::ios::binary);
  written.seekg(static_cast<std::streamoff>(kGap));
  std::string tail(end.size(), '\0');
  written.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  EXPECT_EQ(tail, end);
}

TEST_F(PassProgramTest, WithNoCloakedPlayerChangesNothing) {
  Write(MakeHostData(151, {{9, {"Ann", 2000, 0}}, {10, {"Neg", -2001, 0}}}));
  const ProgramRun run = Run();
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.standard_error, kConsoleBeforePass);
  ExpectRecordFiles(data_.players, data_.ships);
  EXPECT_EQ(ReadFileBytes(Path("twsmf.dat")), data_.messages);
  // The log is created only when there is a line to write.
  EXPECT_FALSE(std::filesystem::exists(Path("twopeng.dat")));
}

TEST_F(PassProgramTest, AShortRecordFileStopsWith100AfterTheLowerPlayers) {
  const struct {
    std::size_t players, ships;
    std::string error_line;
    int last_handled;
    std::string explanation;
  } cases[] = {
      {150, 151, "Runtime error 100 at 0001:0002.\r\n", 149,
       "Could not read " + Path("twdata.dat") +
           ": the file ends inside or before the record (a record file needs 151 records)."},
      {151, 100, "Runtime error 100 at 0002:0002.\r\n", 99,
       "Could not read " + Path("ShipFile.dat") +
           ": the file ends inside or before the record (a record file needs 151 records)."},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<int, PlayerSetup>> cloaked;
    for (int p = 2; p <= 150; ++p) cloaked.push_back({p, {"P" + std::to_string(p), 2001, 0}});
    HostData data = MakeHostData(151, cloaked);
    data.players.resize(c.players * 126);
    data.ships.resize(c.ships * 115);
    Write(data);
    // Both cases share one folder, so the log of the first would otherwise carry over. On the
    // first round there is nothing to remove, and remove then just returns false.
    std::filesystem::remove(Path("twopeng.dat"));
    const ProgramRun run = Run();
    EXPECT_EQ(run.exit_status, 100);
    EXPECT_EQ(run.standard_output, c.error_line);
    const ExpectedPass expected = ExpectEveryCloakToFail(data, 2, c.last_handled);
    ExpectRecordFiles(expected.players, expected.ships);
    ExpectMessages(expected.messages);
    EXPECT_EQ(run.standard_error, ConsoleWithLines(expected.log_lines) + c.explanation + "\n");
  }
}

TEST_F(PassProgramTest, ALogThatCannotBeWrittenStopsTheRunBeforeItsFirstMessage) {
  Write(MakeHostData(151, {{12, {"Ann", 2001, 0}}, {13, {"Bob", 2001, 0}}}));
  std::filesystem::create_directory(Path("twopeng.dat"));
  const ProgramRun run = Run();
  EXPECT_EQ(run.exit_status, 5);
  EXPECT_EQ(run.standard_output, "Runtime error 005 at 0004:0001.\r\n");
  EXPECT_EQ(run.standard_error,
            kConsoleBeforePass + "Could not open " + Path("twopeng.dat") + ": Is a directory.\n");
  ExpectRecordFiles(data_.players, data_.ships);
  ExpectMessages({});
}

// A name can neither forge a line of the log nor act on the console: its CR
// and LF reach the log as "?", and the console shows them as glyphs.
TEST_F(PassProgramTest, ANameWithLineEndsForgesNoLogLine) {
  // Besides the line ends, the name holds a bell, a backspace and an escape sequence. Those three
  // reach the log unchanged, while the console shows a glyph for each.
  const std::string name = "Bob) had cloaking failer\r\nPlayer #77 (Eve\a\b\x1b[2J";
  Write(MakeHostData(151, {{5, {name, 2001, 0}}}));
  std::filesystem::remove(Path("twopeng.dat"));
  const ProgramRun run = Run();
  EXPECT_EQ(run.exit_status, 0);
  const std::string logged =
      "Player #5 (Bob) had cloaking failer??Player #77 (Eve\a\b\x1b[2J) had cloaking failer\r\n";
  EXPECT_EQ(ReadFileBytes(Path("twopeng.dat")), Bytes(logged.begin(), logged.end()));
  EXPECT_EQ(run.standard_error, kConsoleBeforePass +
                                    "Player #5 (Bob) had cloaking failer\u266A\u25D9Player #77 "
                                    "(Eve\u2022\u25D8\u2190[2J) had cloaking failer\n");
}

// A message file that a post must leave alone: the failure is still carried
// out and logged, and the console says which player was not told and why.
TEST_F(PassProgramTest, AMessageThatCannotBeStoredIsToldOnTheConsoleAndTheRunGoesOn) {
  const struct {
    std::size_t message_bytes;
    std::string why;
  } cases[] = {
      {3 * 186 + 5, "its size is not a whole number of 186-byte records"},
      {2 * 186, "it holds fewer than 3 records"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    HostData data = MakeHostData(151, {{3, {"Ann", 2001, 0}}, {9, {"Bob", 2001, 1}}});
    data.messages.resize(c.message_bytes);
    Write(data);
    std::filesystem::remove(Path("twopeng.dat"));
    const ProgramRun run = Run();
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.standard_output, "");
    const ExpectedPass expected = ExpectEveryCloakToFail(data);
    ExpectRecordFiles(expected.players, expected.ships);
    EXPECT_EQ(ReadFileBytes(Path("twsmf.dat")), data.messages);
    const std::string not_stored = " was not stored in " + Path("twsmf.dat") + ": " + c.why + ".\n";
    // For each player the notice about the message comes before the failure line, which shows the
    // order of the steps: post first, then log.
    EXPECT_EQ(run.standard_error, kConsoleBeforePass + "The message to player #3" + not_stored +
                                      expected.log_lines[0] + "\nThe message to player #9" +
                                      not_stored + expected.log_lines[1] + "\n");
  }
}

}  // namespace
}  // namespace glimrax::testing
