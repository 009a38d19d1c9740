// The built program killed (SIGKILL) at seeded random moments of a run on a
// large failing data set: whatever moment the kill lands on, the files must
// hold every record old or new, the failures written back in the pass's
// order, whole messages and whole log lines (but for a last write that the
// kernel cut at a page boundary), and no effect of a player before the ones
// the pass makes earlier for that player (message, then log line, then
// records). Every kill is followed by one more run to the end, after which
// the files hold whole records and whole lines only, and that run stored a
// message for every line it logged. A keyboard break, unlike a kill, ends
// the run only between players.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "gamefiles/cloak_failure_writes.h"
#include "gamefiles/write_remains.h"
#include "partial_pass.h"
#include "program_process.h"
#include "program_run.h"

namespace glimrax::testing {
namespace {

using Clock = std::chrono::steady_clock;

int CountLineEnds(const Bytes& log) {
  int ends = 0;
  for (std::size_t i = 0; i + 1 < log.size(); ++i) ends += log[i] == '\r' && log[i + 1] == '\n';
  return ends;
}

// Lines of the log that are whole failure lines, CR LF included.
int WholeFailureLines(const Bytes& log) {
  int lines = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i + 1 < log.size(); ++i) {
    if (log[i] != '\r' || log[i + 1] != '\n') continue;
    const std::string line(log.begin() + static_cast<long>(start),
                           log.begin() + static_cast<long>(i));
    const bool ends_well =
        line.ends_with(kCloakDropped.line_ending) || line.ends_with(kRecloaked.line_ending);
    lines += line.starts_with(kFailureLineStart) && ends_well ? 1 : 0;
    start = i + 2;
  }
  return lines;
}

// The whole posted records after the `old_size` bytes of waiting messages.
std::size_t WholePostedRecords(const Bytes& messages, std::size_t old_size) {
  std::size_t records = old_size / kMessageRecordSize;
  while ((records + 1) * kMessageRecordSize <= messages.size() &&
         IsStartOfPostedRecord(
             std::span(messages).subspan(records * kMessageRecordSize, kMessageRecordSize))) {
    ++records;
  }
  return records;
}

class CrashConsistencyTest : public ::testing::Test {
 protected:
  std::string Data() const { return folder_.path() + "/data"; }

  void PutData() {
    std::filesystem::remove_all(Data());
    PutHostFolder(Data(), data_, true);
  }

  // Runs the program to its end on fresh files; gives how long it took.
  Clock::duration TimeWholeRun() {
    PutData();
    const auto started = Clock::now();
    const ProcessEnd end = WaitForProgram(StartProgram(GLIMRAX_PROGRAM, {"0", Data()}));
    const auto took = Clock::now() - started;
    EXPECT_EQ(end.exit_status, 0);
    return took;
  }

  // Runs the program to its end after a kill and checks what it leaves: the
  // whole records and lines of before, what a cut write left removed, and a
  // message for every line of its own.
  void CheckFollowUpRun(const HostFolderFiles& killed) {
    const ProcessEnd end = WaitForProgram(StartProgram(GLIMRAX_PROGRAM, {"0", Data()}));
    EXPECT_EQ(end.exit_status, 0);
    const HostFolderFiles after = ReadHostFolder(Data());
    EXPECT_EQ(after.messages.size() % kMessageRecordSize, 0u);
    for (std::size_t at = data_.messages.size(); at < after.messages.size();
         at += kMessageRecordSize) {
      EXPECT_TRUE(IsStartOfPostedRecord(std::span(after.messages).subspan(at, kMessageRecordSize)))
          << "message at " << at << " is not a whole posted record";
    }
    const std::size_t whole_before =
        WholePostedRecords(killed.messages, data_.messages.size()) * kMessageRecordSize;
    const int new_posts =
        static_cast<int>((after.messages.size() - whole_before) / kMessageRecordSize);
    const int lines_before = WholeFailureLines(killed.log);
    const int lines_after = WholeFailureLines(after.log);
    EXPECT_TRUE(after.log.size() >= 2 && after.log[after.log.size() - 2] == '\r' &&
                after.log.back() == '\n');
    EXPECT_EQ(CountLineEnds(after.log) - CountLineEnds(OldLogText()), lines_after)
        << "a line that is not a whole failure line";
    EXPECT_EQ(new_posts, lines_after - lines_before) << "a line without its message";
  }

  TemporaryFolder folder_{Storage::kMemory};
  const HostData data_ = AllCloaked();
  const std::vector<CloakFailureEffect> effects_ = EffectsAtProbZero(data_);
};

TEST_F(CrashConsistencyTest, AKillAtAnyMomentLeavesWholeRecordsMessagesAndLines) {
  ASSERT_EQ(effects_.size(), 112u);
  // Kill moments spread over the length of a whole run, start-up included.
  std::vector<Clock::duration> whole_runs;
  for (int i = 0; i < 5; ++i) whole_runs.push_back(TimeWholeRun());
  std::sort(whole_runs.begin(), whole_runs.end());
  const auto longest_delay =
      std::chrono::duration_cast<std::chrono::microseconds>(whole_runs[2] * 5 / 4);

  std::mt19937 random(20231103);
  std::uniform_int_distribution<std::chrono::microseconds::rep> delay(0, longest_delay.count());
  constexpr int kKills = 300;
  int killed_before_any_change = 0;
  int killed_mid_run = 0;
  int finished_first = 0;
  int kills_checked = 0;
  int writes_cut = 0;
  int follow_ups = 0;
  int mended = 0;
  const auto started = Clock::now();
  for (int kill = 0; kill < kKills; ++kill) {
    PutData();
    const auto wait = delay(random);
    const pid_t process = StartProgram(GLIMRAX_PROGRAM, {"0", Data()});
    std::this_thread::sleep_for(std::chrono::microseconds(wait));
    ::kill(process, SIGKILL);
    const ProcessEnd end = WaitForProgram(process);

    PassProgress progress;
    const std::string problems =
        CheckPartialPass(data_, effects_, true, MarkedLog(), OldLogText(), ReadHostFolder(Data()),
                         false, progress, LastWrite::kMayBeCutAtAPage);
    SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(wait) + " us");
    EXPECT_EQ(problems, "");
    // Per failure: message, then log line, then records.
    EXPECT_LE(progress.records, progress.lines);
    EXPECT_LE(progress.lines, progress.posts);
    EXPECT_LE(progress.posts, progress.records + 1);
    if (end.signal != SIGKILL) {
      EXPECT_EQ(end.exit_status, 0);
      EXPECT_EQ(progress.records, static_cast<int>(effects_.size()));
      ++finished_first;
    } else if (progress.posts == 0) {
      ++killed_before_any_change;
    } else {
      ++killed_mid_run;
    }
    writes_cut += progress.last_write_cut ? 1 : 0;
    if (end.signal == SIGKILL) {
      CheckFollowUpRun(ReadHostFolder(Data()));
      mended += progress.last_write_cut ? 1 : 0;
      ++follow_ups;
    }
    ++kills_checked;
    if (::testing::Test::HasFailure()) break;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::printf(
      "[ figures  ] %d kills in %.1f s (whole run %.1f ms): %d mid-run, %d before any "
      "change, %d after the end; %d writes cut at a page's end; %d follow-up runs, %d of "
      "them mended a cut write\n",
      kills_checked, seconds, std::chrono::duration<double, std::milli>(whole_runs[2]).count(),
      killed_mid_run, killed_before_any_change, finished_first, writes_cut, follow_ups, mended);
  // Without kills inside the pass the test would prove nothing.
  EXPECT_GT(killed_mid_run, kills_checked / 20);
}

TEST_F(CrashConsistencyTest, AKeyboardBreakEndsTheRunBetweenPlayers) {
  const auto longest_delay =
      std::chrono::duration_cast<std::chrono::microseconds>(TimeWholeRun() * 5 / 4);
  std::mt19937 random(20261223);
  std::uniform_int_distribution<std::chrono::microseconds::rep> delay(0, longest_delay.count());
  int broken_mid_run = 0;
  constexpr int kBreaks = 100;
  // Breaks enough for more than kMidPass to land inside the pass: on a
  // loaded machine, or in a sanitizer build, whose start takes most of a
  // run, fewer of 100 do.
  constexpr int kMidPass = kBreaks / 20;
  constexpr int kMostBreaks = 6 * kBreaks;
  int breaks = 0;
  for (; breaks < kBreaks || (broken_mid_run <= kMidPass && breaks < kMostBreaks); ++breaks) {
    PutData();
    const auto wait = delay(random);
    const pid_t process = StartProgram(GLIMRAX_PROGRAM, {"0", Data()});
    std::this_thread::sleep_for(std::chrono::microseconds(wait));
    ::kill(process, SIGINT);
    const ProcessEnd end = WaitForProgram(process);
    SCOPED_TRACE("break after " + std::to_string(wait) + " us");
    PassProgress progress;
    EXPECT_EQ(CheckPartialPass(data_, effects_, true, MarkedLog(), OldLogText(),
                               ReadHostFolder(Data()), false, progress),
              "");
    // Done before the break came, or broken before the handler was there.
    if (end.exit_status == 0 || end.signal == SIGINT) continue;
    EXPECT_EQ(end.exit_status, 255);
    // Every player told and logged is written back too.
    EXPECT_EQ(progress.posts, progress.records);
    EXPECT_EQ(progress.lines, progress.records);
    broken_mid_run += progress.records > 0 && progress.records < static_cast<int>(effects_.size());
    if (::testing::Test::HasFailure()) break;
  }
  std::printf("[ figures  ] %d keyboard breaks, %d in the middle of the pass\n", breaks,
              broken_mid_run);
  // Without breaks inside the pass the test would prove nothing.
  EXPECT_GT(broken_mid_run, kMidPass);
}

// A run started with SIGHUP and SIGINT ignored (nohup, a script's
// background job) keeps them ignored, from its first moment to its end.
TEST_F(CrashConsistencyTest, SignalsIgnoredAtStartStayIgnored) {
  PutData();
  // The run first waits for the test's lock, so that signals surely reach it
  // after its start-up, however busy the machine; then it makes its pass.
  const int lock = ::open((Data() + "/twdata.dat").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  // An ignored signal stays ignored across fork and exec.
  const auto hangup_before = ::signal(SIGHUP, SIG_IGN);
  const auto interrupt_before = ::signal(SIGINT, SIG_IGN);
  const pid_t process = StartProgram(GLIMRAX_PROGRAM, {"0", Data()});
  ::signal(SIGHUP, hangup_before);
  ::signal(SIGINT, interrupt_before);
  const auto release_at = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  bool locked = true;
  int status = 0;
  int sent = 0;
  while (::waitpid(process, &status, WNOHANG) == 0) {
    ::kill(process, SIGHUP);
    ::kill(process, SIGINT);
    ++sent;
    if (locked && std::chrono::steady_clock::now() >= release_at) {
      ::close(lock);
      locked = false;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  if (locked) ::close(lock);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_GT(sent, 2);
  PassProgress progress;
  EXPECT_EQ(CheckPartialPass(data_, effects_, true, MarkedLog(), OldLogText(),
                             ReadHostFolder(Data()), false, progress),
            "");
  EXPECT_EQ(progress.records, static_cast<int>(effects_.size()));
}

}  // namespace
}  // namespace glimrax::testing
