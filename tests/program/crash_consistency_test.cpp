// The built program killed (SIGKILL) at seeded random moments of a run on a
// large failing data set: whatever moment the kill lands on, the files must
// hold every record old or new, the failures written back in the pass's
// order, whole messages and whole log lines, and no effect of a player before
// the ones the pass makes earlier for that player (message, then log line,
// then records).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "partial_pass.h"
#include "program_process.h"
#include "program_run.h"

namespace glimrax::testing {
namespace {

using Clock = std::chrono::steady_clock;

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

  TemporaryFolder folder_;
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
  std::uniform_int_distribution<long> delay(0, longest_delay.count());
  constexpr int kKills = 300;
  int killed_before_any_change = 0;
  int killed_mid_run = 0;
  int finished_first = 0;
  int kills_checked = 0;
  int writes_cut = 0;
  const auto started = Clock::now();
  for (int kill = 0; kill < kKills; ++kill) {
    PutData();
    const long wait = delay(random);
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
    ++kills_checked;
    if (::testing::Test::HasFailure()) break;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::printf(
      "[ figures  ] %d kills in %.1f s (whole run %.1f ms): %d mid-run, %d before any "
      "change, %d after the end; %d writes cut at a page's end\n",
      kills_checked, seconds, std::chrono::duration<double, std::milli>(whole_runs[2]).count(),
      killed_mid_run, killed_before_any_change, finished_first, writes_cut);
  // Without kills inside the pass the test would prove nothing.
  EXPECT_GT(killed_mid_run, kills_checked / 20);
}

}  // namespace
}  // namespace glimrax::testing
