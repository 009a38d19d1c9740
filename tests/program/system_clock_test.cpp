// The built program on the system's real-time clock, whose readings a
// preloaded library (preloaded_clock.cpp) sets, in the time zone UTC: the
// stamps of moments from January 2038 on, past what 32 bits of time hold,
// and readings that the system refuses.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "partial_pass.h"
#include "program_run.h"

namespace glimrax::testing {
namespace {

// Runs the program at prob 0 on `data` with the clock library's `settings`.
// Under qemu-user (which QEMU_LD_PREFIX points to the machine's libraries)
// the library goes to the emulated program alone, not to the emulator.
ProgramRun RunOnTheClock(const std::string& data, const std::vector<std::string>& settings) {
  const std::string preload = std::string("LD_PRELOAD=") + GLIMRAX_PRELOADED_CLOCK;
  std::vector<std::string> words = {
      "TZ=UTC", std::getenv("QEMU_LD_PREFIX") != nullptr ? "QEMU_SET_ENV=" + preload : preload,
      // A program with the sanitizers wants their runtime first of all.
      "ASAN_OPTIONS=verify_asan_link_order=0"};
  words.insert(words.end(), settings.begin(), settings.end());
  words.insert(words.end(), {GLIMRAX_PROGRAM, "0", data});
  return RunProgram("/usr/bin/env", words);
}

TEST(SystemClockProgram, StampsMomentsFrom2038OnAsAnyOther) {
  const struct {
    const char* second;
    const char* time_text;
    const char* date_text;
  } moments[] = {
      {"2147483647", "03:14:07 AM", "01/19/50"},  // the last second of 32-bit time
      {"2147483648", "03:14:08 AM", "01/19/50"},
      {"2214134055", "01:14:15 PM", "02/29/52"},
      {"4294967296", "06:28:16 AM", "02/07/18"},  // past unsigned 32 bits too
  };
  const HostData host = TwoCloaked();
  for (const auto& moment : moments) {
    SCOPED_TRACE(moment.second);
    const TemporaryFolder folder;
    const std::string data = folder.path() + "/data";
    PutHostFolder(data, host, true);
    const ProgramRun run =
        RunOnTheClock(data, {std::string("GLIMRAX_TEST_CLOCK=") + moment.second});
    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
    const PassProgress progress = CheckStoppedPass(data, host, true, false);
    EXPECT_EQ(progress.records, 2);
    const Bytes messages = ReadFileBytes(data + "/twsmf.dat");
    ASSERT_EQ(messages.size(), (4 + 2) * kMessageRecordSize);
    for (std::size_t record = 4; record < 6; ++record) {
      MessageRecord posted;
      std::copy_n(messages.begin() + static_cast<std::ptrdiff_t>(record * kMessageRecordSize),
                  kMessageRecordSize, posted.bytes.begin());
      EXPECT_EQ(StoredTimeText(posted), moment.time_text);
      EXPECT_EQ(StoredDateText(posted), moment.date_text);
    }
  }
}

// A clock that the system does not let the program read (EOVERFLOW is what
// a program with 32-bit time meets from 2038 on) refuses the run, with the
// status and lines of a refusal, before any change: at start-up, and where
// the pass seeds its generator before the first player.
TEST(SystemClockProgram, AClockThatCannotBeReadRefusesTheRunBeforeItChangesAnything) {
  const std::string explanation =
      "Each message carries the clock's date and time, and the draws come from its time of day: "
      "without a clock the run changes nothing more.\n";
  const struct {
    const char* failing;
    const char* message;
  } cases[] = {
      {"1:22", "Error: the system clock cannot be read (Invalid argument).\n"},
      {"2:75", "Error: the system clock cannot be read (Value too large for defined data type).\n"},
  };
  const HostData host = TwoCloaked();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    const TemporaryFolder folder;
    const std::string data = folder.path() + "/data";
    PutHostFolder(data, host, true);
    const ProgramRun run = RunOnTheClock(
        data,
        {"GLIMRAX_TEST_CLOCK=1700000000", std::string("GLIMRAX_TEST_CLOCK_FAILS=") + c.failing});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_NE(run.standard_error.find(c.message + explanation), std::string::npos)
        << run.standard_error;
    const PassProgress progress = CheckStoppedPass(data, host, true, false);
    EXPECT_EQ(progress.posts, 0);
    EXPECT_EQ(progress.records, 0);
  }
}

}  // namespace
}  // namespace glimrax::testing
