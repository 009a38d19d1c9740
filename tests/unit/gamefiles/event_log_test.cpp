// The event log: where a line goes in twopeng.dat (the 0x1A end mark among
// the last 128 bytes), what a failure reports and leaves behind, the console
// echo and the handle that every call must release.
#include "gamefiles/event_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gamefiles/player_record.h"
#include "gamefiles/record_file.h"
#include "host_files.h"
#include "in_process_run.h"
#include "memory_file_system.h"
#include "platform/posix/file_system.h"
#include "program_run.h"
#include "recording_screen.h"
#include "system/file_system_wrapper.h"

namespace glimrax {
namespace {

using testing::Bytes;
using testing::BytesOf;
using testing::CallKind;
using testing::FailWith;
using testing::Fault;
using testing::FileCall;
using testing::HalfWayWithoutError;
using testing::MemoryFileSystem;
using testing::RecordedConsole;

constexpr char kData[] = "data/";
const std::string kLogName(FactsOf(HostFile::kEventLog).name);
const std::string kLog = kData + kLogName;
const std::string kLine = "Player #7 (Ann) had cloaking failer";
// The bits a log gets when a call creates it: in a run, the message file's.
constexpr FilePermissions kLogPermissions{0640};

std::string TextOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A line that is the first of its run.
IoStatus LogFirstLine(FileSystem& files, Console& console, FolderHandle folder,
                      const std::string& name, std::string_view line) {
  LogRun run{kLogPermissions};
  return LogEvent(files, console, folder, name, line, run);
}

// The data folder in files in memory: its open is the first call there.
FolderHandle DataFolder(FileSystem& files) { return files.OpenFolder(kData).folder; }

// Cyan on black, as during the pass.
void UsePassColours(Console& console) {
  console.SetTextColor(3);
  console.SetTextBackground(0);
}

// Fails the first call of `kind` on the log with `fault`.
void FailFirst(MemoryFileSystem& files, CallKind kind, Fault fault) {
  files.SetFaultRule(
      [kind, fault, fired = false](const FileCall& call) mutable -> std::optional<Fault> {
        if (fired || call.kind != kind || call.name != kLog) return std::nullopt;
        fired = true;
        return fault;
      });
}

TEST(EventLog, AMissingLogIsCreatedOnceAndHoldsEveryLineInOrder) {
  MemoryFileSystem files;
  RecordedConsole console;
  UsePassColours(console.console);
  const std::string lines[] = {"Player #2 (Ann) had cloaking failer",
                               "Player #17 (Bo) had cloaking failer. Recloaked.",
                               "Player #150 () had cloaking failer"};
  std::string expected;
  std::size_t glyphs = 0;
  LogRun run{kLogPermissions};
  for (const std::string& line : lines) {
    ASSERT_TRUE(LogEvent(files, console.console, DataFolder(files), kLogName, line, run).ok());
    expected += line + "\r\n";
    glyphs += line.size();
    EXPECT_EQ(TextOf(files.Contents(kLog)), expected);
    EXPECT_EQ(files.open_handles(), 0) << "after " << line;
  }
  int creates = 0;
  for (const FileCall& call : files.calls()) creates += call.kind == CallKind::kCreate ? 1 : 0;
  EXPECT_EQ(creates, 1);
  EXPECT_EQ(files.Permissions(kLog), kLogPermissions);
  EXPECT_EQ(console.screen.text, expected);
  EXPECT_EQ(console.screen.glyph_attributes, std::vector<TextAttribute>(glyphs, 0x03));
}

TEST(EventLog, EchoesTheLineInTheColoursInForce) {
  MemoryFileSystem files;
  RecordedConsole console;
  console.console.SetTextColor(14);
  console.console.SetTextBackground(1);
  ASSERT_TRUE(LogFirstLine(files, console.console, DataFolder(files), kLogName, kLine).ok());
  EXPECT_EQ(console.screen.text, kLine + "\r\n");
  EXPECT_EQ(console.screen.glyph_attributes, std::vector<TextAttribute>(kLine.size(), 0x1E));
}

TEST(EventLog, TheNewLineStartsWhereTheTextEnds) {
  const std::string old_lines = "Player #3 (Cy) had cloaking failer\r\nsome other line\r\n";
  const struct {
    const char* what;
    std::string before;
    std::string text;  // what stays in front of the new line
  } cases[] = {
      {"empty file", "", ""},
      {"no mark", old_lines, old_lines},
      {"one trailing mark", old_lines + "\x1a", old_lines},
      {"nothing but a mark", "\x1a", ""},
      {"last line without CR LF is joined", "half a line", "half a line"},
      {"mark 200 bytes before the end is content", old_lines + "\x1a" + std::string(199, 'b'),
       old_lines + "\x1a" + std::string(199, 'b')},
      {"mark 129 bytes before the end is content", "\x1a" + std::string(128, 'c'),
       "\x1a" + std::string(128, 'c')},
      {"mark first of the last 128 bytes", "x\r\n\x1a" + std::string(127, 'c'), "x\r\n"},
      {"two marks: the first ends the text", old_lines + "\x1a" + "junk" + "\x1a" + "more",
       old_lines},
      {"mark in the tail of a long log",
       std::string(5000, 'L') + "\r\n\x1a" + std::string(40, '\0'),
       std::string(5000, 'L') + "\r\n"},
      // A power loss can keep the size that a line gave the log without the
      // line: its bytes read as zeros.
      {"NUL bytes after the last line end", old_lines + std::string(40, '\0'), old_lines},
      {"a line's worth of NUL bytes", old_lines + std::string(257, '\0'), old_lines},
      {"nothing but NUL bytes", std::string(57, '\0'), ""},
      {"more NUL bytes than a line has", old_lines + std::string(258, '\0'),
       old_lines + std::string(258, '\0')},
      {"NUL bytes after a line without CR LF", "half a line" + std::string(3, '\0'),
       "half a line" + std::string(3, '\0')},
      {"NUL bytes inside the last line", old_lines + "a\0b", old_lines + "a\0b"},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    files.Put(kLog, BytesOf(c.before));
    RecordedConsole console;
    ASSERT_TRUE(LogFirstLine(files, console.console, DataFolder(files), kLogName, kLine).ok())
        << c.what;
    EXPECT_EQ(TextOf(files.Contents(kLog)), c.text + kLine + "\r\n") << c.what;
    EXPECT_EQ(files.open_handles(), 0) << c.what;
  }
}

TEST(EventLog, AByteOfANameThatWouldEndTheTextOrALineIsWrittenAsAQuestionMark) {
  // Written as it is, the mark would end the log's text at the next call and
  // the line after it would overwrite the rest of this one; a CR or LF would
  // let a name write a line of its own making, a failure of another player.
  const struct {
    std::string name;
    std::string logged;
  } cases[] = {
      {"A\x1a"
       "B",
       "A?B"},
      {"Bob) had cloaking failer\r\nPlayer #77 (Eve", "Bob) had cloaking failer??Player #77 (Eve"},
      {"cr\ronly", "cr?only"},
      {"lf\nonly", "lf?only"},
      {"bel\a bs\b esc\x1b[31m", "bel\a bs\b esc\x1b[31m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    MemoryFileSystem files;
    RecordedConsole console;
    const std::string line = "Player #9 (" + c.name + ") had cloaking failer";
    LogRun run{kLogPermissions};
    ASSERT_TRUE(LogEvent(files, console.console, DataFolder(files), kLogName, line, run).ok());
    ASSERT_TRUE(LogEvent(files, console.console, DataFolder(files), kLogName, kLine, run).ok());
    EXPECT_EQ(TextOf(files.Contents(kLog)),
              "Player #9 (" + c.logged + ") had cloaking failer\r\n" + kLine + "\r\n");
    // On the console every byte of the line is a glyph, and only the line
    // ends act.
    EXPECT_EQ(console.screen.text, line + "\r\n" + kLine + "\r\n");
    EXPECT_EQ(console.screen.glyph_attributes.size(), line.size() + kLine.size());
  }
}

TEST(EventLog, ALaterLineOfARunNeverCutsBelowItsFirstLineInThatLog) {
  // The first line's cut at the later mark brings the earlier one into the
  // last 128 bytes; only a new run, or the first line in a new log, may cut
  // there. The game's line between the two makes the log be read again.
  const std::string first = "Player #5 (Ann) had cloaking failer";
  const std::string second = "Player #6 (Bo) had cloaking failer";
  const std::string kept = "old\r\n\x1a" + std::string(59, 'b');
  const std::string log = kept + "\x1a" + std::string(100, 'c');
  const std::string run_and_game = kept + first + "\r\ngame\r\n" + second + "\r\n";
  const struct {
    const char* what;
    bool one_run;
    // The run wrote a line to a log that was then renamed away, and the
    // game started this one.
    bool earlier_line_in_another_log;
    std::string after;
  } cases[] = {
      {"one run", true, false, run_and_game},
      {"two runs", false, false, "old\r\n" + second + "\r\n"},
      {"one run, its earlier line in a log renamed away", true, true, run_and_game},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    RecordedConsole console;
    LogRun first_run{kLogPermissions};
    LogRun second_run{kLogPermissions};
    if (c.earlier_line_in_another_log) {
      ASSERT_TRUE(
          LogEvent(files, console.console, DataFolder(files), kLogName, kLine, first_run).ok());
      files.Put(kLog + ".old", files.Contents(kLog));
      files.ReplaceByRename(kLog, BytesOf(log));
    } else {
      files.Put(kLog, BytesOf(log));
    }
    ASSERT_TRUE(
        LogEvent(files, console.console, DataFolder(files), kLogName, first, first_run).ok());
    files.Put(kLog, BytesOf(TextOf(files.Contents(kLog)) + "game\r\n"));
    ASSERT_TRUE(LogEvent(files, console.console, DataFolder(files), kLogName, second,
                         c.one_run ? first_run : second_run)
                    .ok());
    EXPECT_EQ(TextOf(files.Contents(kLog)), c.after);
  }
}

// The run's first line went into a log of 200 bytes; before its second line
// the game made the log another file, or cut it in place. Such a log holds
// none of the run's lines: its mark is looked for as at the run's first line.
TEST(EventLog, ALogThatIsNoLongerTheOneOfTheRunsFirstLineIsSearchedForItsMark) {
  const std::string old_log = std::string(198, 'o') + "\r\n";
  const std::string run_log = old_log + "first\r\n";
  const std::string same_size = std::string(run_log.size() - 3, 'n') + "\r\n\x1a";
  const struct {
    const char* what;
    bool another_file;
    std::string now;
    std::string text;  // what stays in front of the second line
  } cases[] = {
      {"renamed away, a new log of one line and a mark", true, "New log\r\n\x1a", "New log\r\n"},
      {"renamed over by a log of the same size that ends in a mark", true, same_size,
       same_size.substr(0, same_size.size() - 1)},
      {"cut in place to one line and a mark", false, "New log\r\n\x1a", "New log\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.Put(kLog, BytesOf(old_log));
    RecordedConsole console;
    LogRun run{kLogPermissions};
    ASSERT_TRUE(LogEvent(files, console.console, DataFolder(files), kLogName, "first", run).ok());
    ASSERT_EQ(TextOf(files.Contents(kLog)), run_log);
    if (c.another_file) {
      files.ReplaceByRename(kLog, BytesOf(c.now));
    } else {
      files.Put(kLog, BytesOf(c.now));
    }
    ASSERT_TRUE(LogEvent(files, console.console, DataFolder(files), kLogName, "second", run).ok());
    EXPECT_EQ(TextOf(files.Contents(kLog)), c.text + "second\r\n");
  }
}

// A log that ends `size` bytes in with `last` after its last CR LF.
std::string LogEndingIn(const std::string& last, std::size_t size) {
  const std::string line_before = "Some line of the game\r\n";
  return std::string(size - last.size() - line_before.size() - 2, 'x') + "\r\n" + line_before +
         last;
}

// The players' file that tells which cut line is the program's: players 12
// (Bo), 13 (a (b) c) and 150 (Bo) cloaked, player 9 (Cy) not.
class CutLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const testing::HostData host = testing::MakeHostData(151, {{9, {"Cy", 100, 0}},
                                                               {12, {"Bo", 2500, 0}},
                                                               {13, {"a (b) c", 2001, 0}},
                                                               {150, {"Bo", 3000, 5}}});
    files_.Put(kPlayers, host.players);
    folder_ = DataFolder(files_);
    ASSERT_TRUE(
        OpenRecordFile(files_, HostFile::kPlayers, folder_, "twdata.dat", kPlayers, players_).ok());
  }
  IoStatus LogFirstLineOfARun(const std::string& line) {
    LogRun run{kLogPermissions};
    run.players = &players_;
    return LogEvent(files_, console_.console, folder_, kLogName, line, run);
  }

  const std::string kPlayers = std::string(kData) + "twdata.dat";
  MemoryFileSystem files_;
  FolderHandle folder_{};
  RecordFile players_;
  RecordedConsole console_;
};

TEST_F(CutLineTest, TheStartOfALineThatAKillCutAtAPageBoundaryIsRemoved) {
  const struct {
    const char* what;
    std::string last;  // after the last CR LF
    std::size_t size;  // of the whole log
    bool removed;
  } cases[] = {
      {"cut in the name", "Player #12 (B", 4096, true},
      {"cut right after the parenthesis", "Player #12 (", 8192, true},
      {"cut before CR LF", "Player #150 (Bo) had cloaking failer. Recloaked.", 4096, true},
      {"cut between CR and LF", "Player #12 (Bo) had cloaking failer\r", 4096, true},
      {"name with parentheses", "Player #13 (a (b) c) had clo", 4096, true},
      {"cut in the number", "Player #1", 8192, false},
      {"cut before the parenthesis", "Player #12 ", 8192, false},
      {"off a page boundary", "Player #12 (B", 4095, false},
      {"past a page boundary", "Player #12 (B", 4097, false},
      {"the game's own text", "Game over", 4096, false},
      {"no player 151", "Player #151 (B", 4096, false},
      {"no player 1", "Player #1 (B", 4096, false},
      {"no leading zero", "Player #012 (B", 4096, false},
      {"a CR inside", "Player #12 (B\rob", 4096, false},
      {"a CR after no ending", "Player #12 (Bo)\r", 4096, false},
      {"the game's line of a cloaked player", "Player #12 (Bo) docked at the rim station", 4096,
       false},
      {"another name", "Player #12 (Bob) had cloaking failer\r", 4096, false},
      {"another player's name", "Player #13 (Bo) had", 4096, false},
      {"a player not cloaked now", "Player #9 (Cy) had cloaking failer", 4096, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = LogEndingIn(c.last, c.size);
    ASSERT_EQ(before.size(), c.size);
    files_.Put(kLog, BytesOf(before));
    ASSERT_TRUE(LogFirstLineOfARun(kLine).ok());
    const std::string kept = c.removed ? before.substr(0, before.size() - c.last.size()) : before;
    EXPECT_EQ(TextOf(files_.Contents(kLog)), kept + kLine + "\r\n");
  }
}

// A power loss can keep a line's first part, up to the page boundary,
// without the rest, and the size that the whole line gave the log.
TEST_F(CutLineTest, NulBytesAfterTheFirstPartOfALineCutAtAPageBoundaryGoWithIt) {
  const struct {
    const char* what;
    std::string last;
    bool removed;
  } cases[] = {
      {"the program's line", "Player #12 (B", true},
      {"the game's own text", "Game over", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string cut = LogEndingIn(c.last, 4096);
    const std::string before = cut + std::string(23, '\0');
    files_.Put(kLog, BytesOf(before));
    ASSERT_TRUE(LogFirstLineOfARun(kLine).ok());
    const std::string kept = c.removed ? cut.substr(0, cut.size() - c.last.size()) : before;
    EXPECT_EQ(TextOf(files_.Contents(kLog)), kept + kLine + "\r\n");
  }
}

// The player's record is read only for a line that could be a cut one; a
// read that fails stops the run as the record file's, with the log as it
// was; a record that is not there is no cloaked player's.
TEST_F(CutLineTest, ThePlayersRecordIsReadForACutLineAlone) {
  const std::string cut = LogEndingIn("Player #12 (B", 4096);
  for (const std::string& log : {cut, LogEndingIn("Game over", 4096)}) {
    files_.Put(kLog, BytesOf(log));
    files_.SetFaultRule([this](const FileCall& call) -> std::optional<Fault> {
      if (call.kind != CallKind::kRead || call.name != kPlayers) return std::nullopt;
      return FailWith(ErrorKind::kDeviceFailure);
    });
    const IoStatus status = LogFirstLineOfARun(kLine);
    if (log == cut) {
      ASSERT_FALSE(status.ok());
      EXPECT_EQ(status.failure().file, HostFile::kPlayers);
      EXPECT_EQ(status.failure().operation, FileOperation::kRead);
      EXPECT_EQ(TextOf(files_.Contents(kLog)), log);
    } else {
      EXPECT_TRUE(status.ok());
    }
  }
  files_.SetFaultRule(nullptr);
  files_.Put(kPlayers, Bytes(12 * kPlayerRecordSize + 5, 0));
  files_.Put(kLog, BytesOf(cut));
  ASSERT_TRUE(LogFirstLineOfARun(kLine).ok());
  EXPECT_EQ(TextOf(files_.Contents(kLog)), cut + kLine + "\r\n");
}

TEST(EventLog, ALogThatDoesNotOpenForReadingAndWritingIsLeftAsItWas) {
  // The double refuses the open as the system refuses a read-only file or a
  // directory (root would open a read-only file on a real disk).
  const Bytes old_log = BytesOf("old line\r\n\x1a");
  for (const bool directory : {false, true}) {
    MemoryFileSystem files;
    if (directory) {
      files.PutDirectory(kLog);
    } else {
      files.PutReadOnly(kLog, old_log);
    }
    RecordedConsole console;
    const IoStatus status =
        LogFirstLine(files, console.console, DataFolder(files), kLogName, kLine);
    ASSERT_FALSE(status.ok()) << directory;
    EXPECT_EQ(status.failure(), (IoFailure{5, HostFile::kEventLog, FileOperation::kOpen}));
    EXPECT_EQ(files.Contents(kLog), directory ? Bytes{} : old_log);
    EXPECT_EQ(console.screen.text, "");
    EXPECT_EQ(files.open_handles(), 0);
  }
}

TEST(EventLog, ALogThatCannotBeCreatedGivesTheSystemsCode) {
  const std::pair<ErrorKind, int> errors[] = {{ErrorKind::kDenied, 5},
                                              {ErrorKind::kNotFound, 2},
                                              {ErrorKind::kWriteProtected, 150},
                                              {ErrorKind::kNoRoom, 101}};
  for (const auto& [error, code] : errors) {
    MemoryFileSystem files;
    FailFirst(files, CallKind::kCreate, FailWith(error));
    RecordedConsole console;
    const IoStatus status =
        LogFirstLine(files, console.console, DataFolder(files), kLogName, kLine);
    ASSERT_FALSE(status.ok()) << error;
    EXPECT_EQ(status.failure(), (IoFailure{code, HostFile::kEventLog, FileOperation::kCreate}));
    EXPECT_FALSE(files.Has(kLog));
    EXPECT_EQ(console.screen.text, "");
  }
}

TEST(EventLog, AFailedWriteKeepsTheEarlierLinesAndShowsNothing) {
  const struct {
    Fault fault;
    int code;
  } cases[] = {
      {HalfWayWithoutError(), 101},  // the disk took part of the line
      {FailWith(ErrorKind::kNoRoom), 101},
      {FailWith(ErrorKind::kDeviceFailure), 162},
  };
  const Bytes old_log = BytesOf("Player #3 (Cy) had cloaking failer\r\n");
  for (const auto& c : cases) {
    MemoryFileSystem files;
    files.Put(kLog, old_log);
    FailFirst(files, CallKind::kWrite, c.fault);
    RecordedConsole console;
    const IoStatus status =
        LogFirstLine(files, console.console, DataFolder(files), kLogName, kLine);
    ASSERT_FALSE(status.ok()) << c.code;
    EXPECT_EQ(status.failure(), (IoFailure{c.code, HostFile::kEventLog, FileOperation::kWrite}));
    EXPECT_EQ(files.Contents(kLog), old_log);
    EXPECT_EQ(console.screen.text, "");
    EXPECT_EQ(files.open_handles(), 0);
  }
}

TEST(EventLog, AShortReadOfTheTailLeavesTheLogAsItWas) {
  // Writing after the bytes that came back would overwrite the end of the
  // last line; a mark among the missing bytes would stay hidden.
  const Bytes old_log = BytesOf("line one\r\nline two\r\n");
  MemoryFileSystem files;
  files.Put(kLog, old_log);
  FailFirst(files, CallKind::kRead, HalfWayWithoutError());
  RecordedConsole console;
  const IoStatus status = LogFirstLine(files, console.console, DataFolder(files), kLogName, kLine);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.failure(), (IoFailure{100, HostFile::kEventLog, FileOperation::kRead}));
  EXPECT_EQ(files.Contents(kLog), old_log);
  EXPECT_EQ(console.screen.text, "");
  EXPECT_EQ(files.open_handles(), 0);
}

TEST(EventLog, EachFailingCallIsReportedAndTheHandleReleased) {
  // An existing log with a mark makes the call sequence: open, read, cut,
  // sync, write, sync, close.
  const std::string old_lines = "line one\r\nline two\r\n";
  const std::string appended = old_lines + kLine + "\r\n";
  const struct {
    CallKind kind;
    bool reported;
    FileOperation operation;
    std::string after;
    bool echoed;
  } cases[] = {
      // A failed first open only sends the call to the create, which finds
      // the log, opens it once more and appends to it.
      {CallKind::kOpen, false, FileOperation::kOpen, appended, true},
      {CallKind::kRead, true, FileOperation::kRead, old_lines + "\x1a", false},
      {CallKind::kTruncate, true, FileOperation::kTruncate, old_lines + "\x1a", false},
      {CallKind::kSync, true, FileOperation::kSync, old_lines, false},
      {CallKind::kWrite, true, FileOperation::kWrite, old_lines, false},
      // A line that may not be on the disk stops the run before the records.
      {CallKind::kSync, true, FileOperation::kSync, appended, false},
      {CallKind::kClose, true, FileOperation::kClose, appended, true},
  };
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    const auto& c = cases[index];
    MemoryFileSystem files;
    files.Put(kLog, BytesOf(old_lines + "\x1a"));
    // After the folder's open.
    files.FailCall(static_cast<int>(index) + 2, FailWith(ErrorKind::kDeviceFailure));
    RecordedConsole console;
    const IoStatus status =
        LogFirstLine(files, console.console, DataFolder(files), kLogName, kLine);
    ASSERT_GT(files.calls().size(), index + 1) << index;
    EXPECT_EQ(files.calls()[index + 1].kind, c.kind) << index;
    EXPECT_EQ(status.ok(), !c.reported) << index;
    if (c.reported) {
      EXPECT_EQ(status.failure(), (IoFailure{162, HostFile::kEventLog, c.operation})) << index;
    }
    EXPECT_EQ(TextOf(files.Contents(kLog)), c.after) << index;
    EXPECT_EQ(console.screen.text, c.echoed ? kLine + "\r\n" : "") << index;
    EXPECT_EQ(files.open_handles(), 0) << index;
  }
}

// Each line is on the disk before LogEvent returns, and what it follows
// before it is written: a created log's entry in the folder, and a cut. A
// line across a page boundary goes in two parts, the first durable before
// the second is written, so that the disk never keeps the second alone.
TEST(EventLog, ALineIsMadeDurableAfterWhatItFollows) {
  const std::string across = std::string(4090, 'x') + "\r\n";
  const struct {
    const char* what;
    std::optional<std::string> before;
    std::vector<CallKind> calls;  // after the folder's open
  } cases[] = {
      {"a new log",
       std::nullopt,
       {CallKind::kOpen, CallKind::kCreate, CallKind::kSyncFolder, CallKind::kWrite,
        CallKind::kSync, CallKind::kClose}},
      {"a log without a mark",
       "old\r\n",
       {CallKind::kOpen, CallKind::kRead, CallKind::kWrite, CallKind::kSync, CallKind::kClose}},
      {"a log with a mark",
       "old\r\n\x1a",
       {CallKind::kOpen, CallKind::kRead, CallKind::kTruncate, CallKind::kSync, CallKind::kWrite,
        CallKind::kSync, CallKind::kClose}},
      {"a line across a page boundary",
       across,
       {CallKind::kOpen, CallKind::kRead, CallKind::kWrite, CallKind::kSync, CallKind::kWrite,
        CallKind::kSync, CallKind::kClose}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    if (c.before) files.Put(kLog, BytesOf(*c.before));
    RecordedConsole console;
    ASSERT_TRUE(LogFirstLine(files, console.console, DataFolder(files), kLogName, kLine).ok());
    std::vector<CallKind> kinds;
    for (std::size_t i = 1; i < files.calls().size(); ++i) kinds.push_back(files.calls()[i].kind);
    EXPECT_EQ(kinds, c.calls);
    const std::string text = c.before ? c.before->substr(0, c.before->find('\x1a')) : "";
    EXPECT_EQ(TextOf(files.Contents(kLog)), text + kLine + "\r\n");
  }
  // A sync that fails stops the run as the log's, with the line written but
  // not echoed: the records must not follow it.
  for (const CallKind failing : {CallKind::kSyncFolder, CallKind::kSync}) {
    MemoryFileSystem files;
    // The folder's sync names the folder, not the log.
    files.SetFaultRule([failing](const FileCall& call) -> std::optional<Fault> {
      if (call.kind == failing) return FailWith(ErrorKind::kDeviceFailure);
      return std::nullopt;
    });
    RecordedConsole console;
    const IoStatus status =
        LogFirstLine(files, console.console, DataFolder(files), kLogName, kLine);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.failure(), (IoFailure{162, HostFile::kEventLog, FileOperation::kSync}));
    EXPECT_EQ(TextOf(files.Contents(kLog)), failing == CallKind::kSync ? kLine + "\r\n" : "");
    EXPECT_EQ(console.screen.text, "");
    EXPECT_EQ(files.open_handles(), 0);
  }
}

TEST(EventLog, ARunWithoutACloakFailureLeavesTheLogAlone) {
  for (const bool present : {false, true}) {
    MemoryFileSystem files;
    testing::PutHostData(files, testing::MakeHostData(151, {}));
    const Bytes old_log = BytesOf("old line\r\n\x1a");
    if (present) files.Put(testing::LogName(), old_log);
    testing::FixedClock clock;
    EXPECT_EQ(testing::RunInProcess({"1", "data"}, files, clock).outcome.exit_status(), 0);
    ASSERT_EQ(files.Has(testing::LogName()), present);
    if (present) {
      EXPECT_EQ(files.Contents(testing::LogName()), old_log);
    }
  }
}

// Passes every call on and keeps the size of each read.
class ReadSizeSpy final : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  TransferResult ReadAt(FileHandle handle, std::uint64_t offset,
                        std::span<std::uint8_t> buffer) override {
    reads.push_back({offset, buffer.size()});
    return FileSystemWrapper::ReadAt(handle, offset, buffer);
  }

  std::vector<std::pair<std::uint64_t, std::size_t>> reads;
};

TEST(EventLog, ReadsOnlyTheLast128BytesHoweverLongTheLog) {
  // Not at a page boundary, where the last line is read too (a kill may have
  // cut it there).
  const std::size_t size = (1 << 20) + 100;
  MemoryFileSystem files;
  files.Put(kLog, Bytes(size, 'x'));
  ReadSizeSpy spy(files);
  RecordedConsole console;
  ASSERT_TRUE(LogFirstLine(spy, console.console, DataFolder(spy), kLogName, kLine).ok());
  EXPECT_EQ(spy.reads, (std::vector<std::pair<std::uint64_t, std::size_t>>{{size - 128, 128}}));
  EXPECT_EQ(files.Contents(kLog).size(), size + kLine.size() + 2);
}

TEST(EventLog, ALogThatStillEndsWithTheRunsLastLineIsNotReadAgain) {
  // Another program's text after the run's line is read, and its mark cut.
  for (const bool appended_meanwhile : {false, true}) {
    SCOPED_TRACE(appended_meanwhile ? "text appended meanwhile" : "nothing appended");
    MemoryFileSystem files;
    files.Put(kLog, BytesOf("old\r\n"));
    ReadSizeSpy spy(files);
    RecordedConsole console;
    LogRun run{kLogPermissions};
    ASSERT_TRUE(LogEvent(spy, console.console, DataFolder(spy), kLogName, "first", run).ok());
    std::string expected = "old\r\nfirst\r\n";
    if (appended_meanwhile) {
      files.Put(kLog, BytesOf(expected + "game\r\n\x1a"));
      expected += "game\r\n";
    }
    spy.reads.clear();
    ASSERT_TRUE(LogEvent(spy, console.console, DataFolder(spy), kLogName, "second", run).ok());
    EXPECT_EQ(spy.reads.size(), appended_meanwhile ? 1u : 0u);
    EXPECT_EQ(TextOf(files.Contents(kLog)), expected + "second\r\n");
  }
}

// On the real disk, in a temporary folder.
class EventLogOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    const FolderResult opened = files_.OpenFolder(DataPath());
    ASSERT_TRUE(opened.error.ok());
    folder_handle_ = opened.folder;
  }
  void TearDown() override { static_cast<void>(files_.CloseFolder(folder_handle_)); }
  std::string DataPath() const { return folder_.path() + "/"; }
  std::string LogPath() const {
    return DataPath() + std::string(FactsOf(HostFile::kEventLog).name);
  }

  testing::TemporaryFolder folder_;
  PosixFileSystem files_;
  FolderHandle folder_handle_;
  RecordedConsole console_;
};

TEST_F(EventLogOnDisk, CreatesTheLogThenCutsItsMarkAndAppends) {
  ASSERT_TRUE(LogFirstLine(files_, console_.console, folder_handle_, kLogName, "first").ok());
  EXPECT_EQ(testing::ReadFileBytes(LogPath()), BytesOf("first\r\n"));
  testing::WriteFileBytes(LogPath(), BytesOf("first\r\nsecond\r\n\x1a"));
  ASSERT_TRUE(LogFirstLine(files_, console_.console, folder_handle_, kLogName, kLine).ok());
  EXPECT_EQ(testing::ReadFileBytes(LogPath()), BytesOf("first\r\nsecond\r\n" + kLine + "\r\n"));
}

// The host game renames its log away between two lines of a run and starts
// a new one: the new file is another one by its device and inode, so the
// run's next line goes into its text, and the old one keeps the run's first.
TEST_F(EventLogOnDisk, ALogRenamedAwayAndStartedAnewGetsTheNextLineInItsText) {
  const std::string old_log = std::string(198, 'o') + "\r\n";
  testing::WriteFileBytes(LogPath(), BytesOf(old_log));
  LogRun run{kLogPermissions};
  ASSERT_TRUE(LogEvent(files_, console_.console, folder_handle_, kLogName, "first", run).ok());
  ASSERT_EQ(::rename(LogPath().c_str(), (LogPath() + ".1").c_str()), 0);
  testing::WriteFileBytes(LogPath(), BytesOf("New log\r\n\x1a"));
  ASSERT_TRUE(LogEvent(files_, console_.console, folder_handle_, kLogName, "second", run).ok());
  EXPECT_EQ(testing::ReadFileBytes(LogPath() + ".1"), BytesOf(old_log + "first\r\n"));
  EXPECT_EQ(testing::ReadFileBytes(LogPath()), BytesOf("New log\r\nsecond\r\n"));
}

// With umask 0222 a log created with the usual 0666 would be read-only, and
// the next line would be refused.
TEST_F(EventLogOnDisk, ACreatedLogHasTheBitsAskedForWhateverTheUmask) {
  const mode_t umask_before = ::umask(0222);
  const IoStatus first = LogFirstLine(files_, console_.console, folder_handle_, kLogName, "first");
  ::umask(umask_before);
  ASSERT_TRUE(first.ok());
  struct stat info {};
  ASSERT_EQ(::stat(LogPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, kLogPermissions.system_form);
}

TEST_F(EventLogOnDisk, ALogThatIsADirectoryIsRefusedAndLeftAlone) {
  ASSERT_EQ(::mkdir(LogPath().c_str(), 0755), 0);
  const IoStatus status = LogFirstLine(files_, console_.console, folder_handle_, kLogName, kLine);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.failure(), (IoFailure{5, HostFile::kEventLog, FileOperation::kOpen}));
  EXPECT_TRUE(std::filesystem::is_directory(LogPath()));
  EXPECT_TRUE(std::filesystem::is_empty(LogPath()));
  EXPECT_EQ(console_.screen.text, "");
}

// The folder was removed while the run held it open: no log is created
// anywhere, not in a new folder of the same path either.
TEST_F(EventLogOnDisk, ALogInAFolderRemovedMeanwhileCannotBeCreated) {
  ASSERT_EQ(::rmdir(folder_.path().c_str()), 0);
  ASSERT_EQ(::mkdir(folder_.path().c_str(), 0755), 0);
  const IoStatus status = LogFirstLine(files_, console_.console, folder_handle_, kLogName, kLine);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.failure(), (IoFailure{2, HostFile::kEventLog, FileOperation::kCreate}));
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
  EXPECT_EQ(console_.screen.text, "");
}

}  // namespace
}  // namespace glimrax
