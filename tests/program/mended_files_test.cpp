// The real program on files that a killed run left behind: the start of a
// message record or of a failure line cut at a page boundary is written over
// by the next run, and any other incomplete record or line is left alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "gamefiles/cloak_failure_writes.h"
#include "gamefiles/message_record.h"
#include "partial_pass.h"
#include "program_run.h"

namespace glimrax::testing {
namespace {

// 22 records of 186 bytes end 4 bytes before a page boundary.
constexpr int kRecords = 22;

Bytes Joined(Bytes first, const std::string& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// A log of whole lines whose text ends at byte 8192 with `last`.
Bytes LogEndingAtAPageWith(const std::string& last) {
  const std::string line = "A line of the game\r\n";
  std::string log;
  while (log.size() + line.size() + last.size() + 2 <= 8192) log += line;
  log += std::string(8192 - log.size() - last.size() - 2, '-') + "\r\n" + last;
  return Bytes(log.begin(), log.end());
}

TEST(MendedFiles, TheNextRunWritesOverWhatAKilledRunCutAndLeavesTheRestAlone) {
  const std::string posted_start = std::string(1, '\x1e') + "~2S";  // length 30, "~2S..."
  const std::string line = "Player #9 (Ann) had cloaking failer";
  const struct {
    const char* what;
    std::string message_tail;
    std::string log_last;
    bool message_mended;
    bool line_mended;
  } cases[] = {
      {"both cut by a kill", posted_start, "Player #9 (Ann) had clo", true, true},
      {"neither is what the program writes", std::string(1, '\x1d') + "~2S", "Game over", false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryFolder folder;
    const std::string data = folder.path() + "/data";
    const HostData host = MakeHostData(151, {{9, {"Ann", 2500, 0}}}, kRecords);
    PutHostFolder(data, host, false);
    const Bytes messages = Joined(host.messages, c.message_tail);
    ASSERT_EQ(messages.size(), 4096u);
    WriteFileBytes(data + "/twsmf.dat", messages);
    const Bytes log = LogEndingAtAPageWith(c.log_last);
    WriteFileBytes(data + "/twopeng.dat", log);

    const ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {"0", data});
    EXPECT_EQ(run.exit_status, 0);
    const HostFolderFiles now = ReadHostFolder(data);
    if (c.message_mended) {
      ASSERT_EQ(now.messages.size(), (kRecords + 1) * kMessageRecordSize);
      EXPECT_TRUE(std::equal(host.messages.begin(), host.messages.end(), now.messages.begin()));
      MessageRecord stored;
      std::copy(now.messages.end() - kMessageRecordSize, now.messages.end(), stored.bytes.begin());
      EXPECT_EQ(MessageText(stored), kCloakDropped.message);
      EXPECT_EQ(ToPlayer(stored), 9);
    } else {
      EXPECT_EQ(now.messages, messages);
    }
    const Bytes kept(log.begin(),
                     log.end() - static_cast<long>(c.line_mended ? c.log_last.size() : 0));
    EXPECT_EQ(now.log, Joined(kept, line + "\r\n"));
  }
}

// Only the start of the very line that this run would write for a player who
// is cloaked now, under the player's name now, is a killed run's: the host
// game's own lines that merely start alike are joined, as any other last
// line without CR LF.
TEST(MendedFiles, OnlyTheStartOfALineThisProgramWouldWriteForACloakedPlayerIsRemoved) {
  const HostData host = MakeHostData(151, {{5, {"Ann", 2500, 0}},
                                           {9, {"Cy", 100, 0}},
                                           {12, {"Bo", 2500, 1}},
                                           {17, {"Captain Korath", 2500, 2}},
                                           {88, {"Baron Velion", 2500, 0}}});
  const std::string lines =
      "Player #5 (Ann) had cloaking failer\r\n"
      "Player #12 (Bo) had cloaking failer. Recloaked.\r\n"
      "Player #17 (Captain Korath) had cloaking failer. Recloaked.\r\n"
      "Player #88 (Baron Velion) had cloaking failer\r\n";
  const struct {
    std::string last;
    bool removed;
  } cases[] = {
      {"Player #17 (Captain Korath) docked at the rim station", false},
      {"Player #88 (Baron Velion) was destroyed by Player #9", false},
      {"Player #12", false},
      {"Player #5 (Bob) had cloaking failer\r", false},
      {"Player #9 (Cy) had cloaking failer", false},
      {"Player #5 (Ann) had cloaking failer\r", true},
      {"Player #12 (Bo) had cloaking failer. Rec", true},
      {"Player #17 (Captain Korath) had", true},
      {"Player #88 (", true},
  };
  int removed = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    TemporaryFolder folder;
    const std::string data = folder.path() + "/data";
    PutHostFolder(data, host, false);
    const Bytes log = LogEndingAtAPageWith(c.last);
    WriteFileBytes(data + "/twopeng.dat", log);

    const ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {"0", data});
    EXPECT_EQ(run.exit_status, 0);
    const Bytes now = ReadHostFolder(data).log;
    const Bytes kept(log.begin(), log.end() - static_cast<long>(c.removed ? c.last.size() : 0));
    EXPECT_EQ(std::string(now.begin(), now.end()), std::string(kept.begin(), kept.end()) + lines);
    removed += now.size() < log.size() + lines.size() ? 1 : 0;
  }
  std::printf("[ figures  ] %d of %zu last lines removed; 4 are the program's\n", removed,
              std::size(cases));
}

}  // namespace
}  // namespace glimrax::testing
