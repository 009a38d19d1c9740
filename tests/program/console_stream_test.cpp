// The built program with its console on a pipe or a file, as under cron:
// the text held back for it when the system ends the run by a signal, the
// moment such a signal takes effect (between two players, so that every
// failure is in all files or in none), and a pipe that fills up because its
// reader is slow.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "expected_pass.h"
#include "partial_pass.h"
#include "program_process.h"
#include "program_run.h"

namespace glimrax::testing {
namespace {

struct Pipe {
  Pipe() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0); }
  ~Pipe() {
    CloseWriteEnd();
    ::close(ends[0]);
  }
  void CloseWriteEnd() {
    if (ends[1] >= 0) ::close(ends[1]);
    ends[1] = -1;
  }
  // Everything until the last writer is gone.
  std::string ReadToEnd() const {
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(ends[0], buffer, sizeof buffer)) != 0) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
  }
  int ends[2] = {-1, -1};
};

// The failure lines of the console text, in order.
std::vector<std::string> FailureLinesOf(const std::string& console) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = console.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = console.substr(start, end - start);
    if (line.rfind("Player #", 0) == 0) lines.push_back(line);
  }
  return lines;
}

std::uint64_t SizeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// Whether `process` has ended, leaving it to be waited for.
bool HasExited(pid_t process) {
  siginfo_t info{};
  ::waitid(P_PID, static_cast<id_t>(process), &info, WEXITED | WNOHANG | WNOWAIT);
  return info.si_pid == process;
}

// Whether `process` was still there to be stopped: a process that the stop
// finds ended had ended before it came. Left to be waited for.
bool StoppedStillRunning(pid_t process) {
  ::kill(process, SIGSTOP);
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(process), &info, WEXITED | WSTOPPED | WNOWAIT) < 0 &&
         errno == EINTR) {
  }
  return info.si_code == CLD_STOPPED;
}

// The first line of /proc/`process`/`file`.
std::string ProcessFact(pid_t process, const char* file) {
  std::FILE* facts = std::fopen(("/proc/" + std::to_string(process) + "/" + file).c_str(), "r");
  if (facts == nullptr) return {};
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, facts) != nullptr;
  std::fclose(facts);
  return read ? line : "";
}

// Waits until `process` sits in a write(2) to its standard error.
bool WaitUntilWritingToStandardError(pid_t process) {
  const std::string writing = std::to_string(SYS_write) + " 0x2 ";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ProcessFact(process, "syscall").rfind(writing, 0) != 0) {
    if (std::chrono::steady_clock::now() > deadline || HasExited(process)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Sends `signal_number` and waits until its handler has taken it.
bool SendAndWaitUntilTaken(pid_t process, int signal_number) {
  ::kill(process, signal_number);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    std::FILE* status = std::fopen(("/proc/" + std::to_string(process) + "/status").c_str(), "r");
    if (status == nullptr) return false;
    unsigned long long pending = ~0ull;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      if (std::sscanf(line, "ShdPnd: %llx", &pending) == 1) break;
    }
    std::fclose(status);
    if ((pending & (1ull << (signal_number - 1))) == 0) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Text held back for the pipe would die with the process; the log keeps its
// lines, so the console must keep them too.
TEST(ConsoleOnAPipe, ARunEndedBySigtermSighupOrSigquitLeavesAllItsConsoleText) {
  const HostData host = AllCloaked();
  const std::size_t failures = EffectsAtProbZero(host).size();
  for (const int signal_number : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal_number);
    // The signal must land in the middle of the pass; a run that ends first
    // is made again.
    bool landed_mid_run = false;
    for (int attempt = 0; attempt < 50 && !landed_mid_run; ++attempt) {
      const TemporaryFolder folder;
      const std::string data = folder.path() + "/data";
      PutHostFolder(data, host, false);
      const std::string log = data + "/twopeng.dat";
      Pipe console;
      const pid_t program =
          StartProgram(GLIMRAX_PROGRAM, {"0", data}, {kNullDevice, kNullDevice, console.ends[1]});
      console.CloseWriteEnd();
      while (SizeOf(log) == 0 && !HasExited(program)) {
      }
      ::kill(program, SIGSTOP);
      int status = 0;
      ASSERT_EQ(::waitpid(program, &status, WUNTRACED), program);
      if (!WIFSTOPPED(status)) continue;
      const std::size_t lines_at_stop = LinesOf(ReadFileBytes(log)).size();
      if (lines_at_stop >= failures) {
        ::kill(program, SIGKILL);
        WaitForProgram(program);
        continue;
      }
      landed_mid_run = true;
      ::kill(program, signal_number);
      ::kill(program, SIGCONT);
      const std::string text = console.ReadToEnd();
      const ProcessEnd end = WaitForProgram(program);
      EXPECT_EQ(end.signal, signal_number);
      const std::vector<std::string> logged = LinesOf(ReadFileBytes(log));
      const std::vector<std::string> shown = FailureLinesOf(text);
      ASSERT_FALSE(logged.empty());
      EXPECT_LT(logged.size(), failures);
      // The run ends between two players, never between a line's write and
      // its echo.
      EXPECT_EQ(shown, logged) << text;
      EXPECT_NE(text.find("Probability of cloak failer: 0\n"), std::string::npos);
    }
    EXPECT_TRUE(landed_mid_run) << "every run ended before the signal could be sent";
  }
}

// SIGTERM and SIGHUP at random moments of a run in which every cloak fails:
// each failure is either complete in every file and on the console, or
// absent from all of them, and the run ends as the signal ends a process.
TEST(ConsoleOnAFile, ARunEndedBySigtermOrSighupAtAnyMomentEndsBetweenPlayers) {
  constexpr int kRuns = 80;
  // Runs enough for kMidPass signals to land inside the pass: on a loaded
  // machine, or in a sanitizer build, whose start takes most of a run, fewer
  // of 80 do.
  constexpr int kMidPass = kRuns / 20;
  constexpr int kMostRuns = 6 * kRuns;
  const HostData host = AllCloaked();
  const std::size_t failures = EffectsAtProbZero(host).size();
  // The moments span a whole run, as long as it takes in this build (a
  // sanitizer build takes several times as long).
  long long whole_run_micros = 0;
  {
    const TemporaryFolder folder(Storage::kMemory);
    PutHostFolder(folder.path() + "/data", host, true);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(
        WaitForProgram(StartProgram(GLIMRAX_PROGRAM, {"0", folder.path() + "/data"})).exit_status,
        0);
    whole_run_micros = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - started)
                           .count();
  }
  std::mt19937 moments(20);
  std::uniform_int_distribution<long long> delay_micros(0, whole_run_micros * 5 / 4);
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    int ended_by_signal = 0;
    int too_late = 0;
    int mid_pass = 0;
    int disagreeing = 0;
    int run = 0;
    for (; run < kRuns || (mid_pass < kMidPass && run < kMostRuns); ++run) {
      const TemporaryFolder folder(Storage::kMemory);
      const std::string data = folder.path() + "/data";
      PutHostFolder(data, host, true);
      const std::string console_file = folder.path() + "/console.txt";
      const int console = ::open(console_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const pid_t program =
          StartProgram(GLIMRAX_PROGRAM, {"0", data}, {kNullDevice, kNullDevice, console});
      ::close(console);
      std::this_thread::sleep_for(std::chrono::microseconds(delay_micros(moments)));
      // A run that is still there when the signal comes must end by it; only
      // one that had ended before may end with status 0.
      const bool running = StoppedStillRunning(program);
      ::kill(program, signal_number);
      if (running) ::kill(program, SIGCONT);
      const ProcessEnd end = WaitForProgram(program);
      const PassProgress progress = CheckStoppedPass(data, host, true, false);
      const std::vector<unsigned char> shown_bytes = ReadFileBytes(console_file);
      const std::size_t shown =
          FailureLinesOf(std::string(shown_bytes.begin(), shown_bytes.end())).size();
      const bool agree = progress.posts == progress.lines && progress.lines == progress.records &&
                         shown == static_cast<std::size_t>(progress.lines);
      disagreeing += agree ? 0 : 1;
      EXPECT_TRUE(agree) << "run " << run << ": " << progress.posts << " messages, "
                         << progress.lines << " log lines, " << progress.records
                         << " records written, " << shown << " console lines";
      // A run that ended before the signal came did all of its work.
      if (!running) {
        EXPECT_EQ(end.exit_status, 0);
        EXPECT_EQ(static_cast<std::size_t>(progress.records), failures);
        ++too_late;
        continue;
      }
      EXPECT_EQ(end.signal, signal_number)
          << "run " << run << ": the signal reached the run and was lost, status "
          << end.exit_status;
      ++ended_by_signal;
      if (progress.records > 0 && static_cast<std::size_t>(progress.records) < failures) {
        ++mid_pass;
      }
    }
    std::printf(
        "[ figures  ] signal %d at moments up to %lld us: %d of %d runs ended by it, %d of them "
        "mid-pass; %d had ended before it came; %d runs whose counts disagree\n",
        signal_number, whole_run_micros * 5 / 4, ended_by_signal, run, mid_pass, too_late,
        disagreeing);
    EXPECT_GE(mid_pass, kMidPass) << "too few signals landed in the middle of the pass";
  }
}

// A signal that comes while the program waits for room in a full pipe lets
// it write the rest in a hurry, as the reader reads; a reader who never
// reads holds the signal off for no more than a moment.
TEST(ConsoleOnAPipe, ASignalWhileTheConsoleWaitsForItsReaderEndsTheRunAfterItsText) {
  const HostData host = AllCloaked();
  for (const bool reader_reads : {true, false}) {
    SCOPED_TRACE(reader_reads ? "the reader reads" : "nobody reads");
    const TemporaryFolder folder(Storage::kMemory);
    const std::string data = folder.path() + "/data";
    PutHostFolder(data, host, false);
    Pipe console;
    ASSERT_GE(::fcntl(console.ends[1], F_SETPIPE_SZ, 4096), 4096);
    const pid_t program =
        StartProgram(GLIMRAX_PROGRAM, {"0", data}, {kNullDevice, kNullDevice, console.ends[1]});
    console.CloseWriteEnd();
    // The first page of text fills the pipe; the program waits in its write.
    int queued = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((::ioctl(console.ends[0], FIONREAD, &queued) != 0 || queued < 4096) &&
           std::chrono::steady_clock::now() < deadline) {
    }
    ASSERT_EQ(queued, 4096);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(program, SIGTERM);
    const auto signalled = std::chrono::steady_clock::now();
    if (!reader_reads) {
      const ProcessEnd end = WaitForProgram(program);
      EXPECT_EQ(end.signal, SIGTERM);
      EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(5));
      continue;
    }
    const std::string text = console.ReadToEnd();
    const ProcessEnd end = WaitForProgram(program);
    EXPECT_EQ(end.signal, SIGTERM);
    const std::vector<std::string> logged = LinesOf(ReadFileBytes(data + "/twopeng.dat"));
    const std::vector<std::string> shown = FailureLinesOf(text);
    EXPECT_LT(logged.size(), EffectsAtProbZero(host).size());
    EXPECT_EQ(shown, logged) << text;
  }
}

// An ending signal that comes while the run waits for its reader, in the
// pass (its first page of text fills the pipe) or in its final flush (all of
// its text fits in one page, so that the flush is its only write, into a
// pipe the test has filled): the run writes out its text and ends by that
// signal, the first one that came, whatever comes after it. A SIGQUIT after
// a SIGTERM must not turn the stop into a core dump.
TEST(ConsoleOnAPipe, ARunWaitingForItsReaderEndsByTheFirstEndingSignalThatCame) {
  std::vector<std::pair<int, PlayerSetup>> few;
  for (const int number : {3, 7, 11}) {
    few.push_back({number, {"P" + std::to_string(number), 2001, 0}});
  }
  const HostData few_cloaked = MakeHostData(151, few);
  const struct {
    const char* where;
    bool final_flush;
    std::vector<int> signals;
  } cases[] = {
      {"the final flush, SIGTERM", true, {SIGTERM}},
      {"the final flush, SIGHUP then SIGTERM", true, {SIGHUP, SIGTERM}},
      {"the final flush, SIGTERM then SIGQUIT", true, {SIGTERM, SIGQUIT}},
      {"the pass, SIGTERM then SIGQUIT", false, {SIGTERM, SIGQUIT}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    const HostData host = c.final_flush ? few_cloaked : AllCloaked();
    const std::size_t failures = EffectsAtProbZero(host).size();
    const TemporaryFolder folder;
    const std::string data = folder.path() + "/data";
    PutHostFolder(data, host, false);
    Pipe console;
    ASSERT_EQ(::fcntl(console.ends[1], F_SETPIPE_SZ, 4096), 4096);
    const std::string filler(c.final_flush ? 4096 : 0, '#');
    ASSERT_EQ(::write(console.ends[1], filler.data(), filler.size()),
              static_cast<ssize_t>(filler.size()));
    const pid_t program =
        StartProgram(GLIMRAX_PROGRAM, {"0", data}, {kNullDevice, kNullDevice, console.ends[1]});
    console.CloseWriteEnd();
    ASSERT_TRUE(WaitUntilWritingToStandardError(program));
    for (const int signal_number : c.signals) {
      EXPECT_TRUE(SendAndWaitUntilTaken(program, signal_number)) << signal_number;
    }
    const std::string text = console.ReadToEnd();
    const ProcessEnd end = WaitForProgram(program);
    EXPECT_EQ(end.signal, c.signals.front());
    EXPECT_EQ(end.exit_status, -1);
    ASSERT_EQ(text.substr(0, filler.size()), filler);
    const std::vector<std::string> logged = LinesOf(ReadFileBytes(data + "/twopeng.dat"));
    EXPECT_EQ(FailureLinesOf(text.substr(filler.size())), logged);
    if (c.final_flush) {
      EXPECT_EQ(logged.size(), failures);
    } else {
      EXPECT_LT(logged.size(), failures);
    }
  }
}

// A reader that makes its end of the pipe non-blocking makes it so for the
// program too; a full pipe must be waited on, not taken as the end of the
// console.
TEST(ConsoleOnAPipe, AFullNonBlockingPipeIsWaitedOnAndLosesNothing) {
  const TemporaryFolder folder;
  const std::string data = folder.path() + "/data";
  const HostData host = AllCloaked();
  PutHostFolder(data, host, false);
  Pipe console;
  ASSERT_GE(::fcntl(console.ends[1], F_SETPIPE_SZ, 4096), 4096);
  ASSERT_EQ(::fcntl(console.ends[1], F_SETFL, O_NONBLOCK), 0);
  const pid_t program =
      StartProgram(GLIMRAX_PROGRAM, {"0", data}, {kNullDevice, kNullDevice, console.ends[1]});
  console.CloseWriteEnd();
  // The program fills the pipe long before the reader starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string text = console.ReadToEnd();
  const ProcessEnd end = WaitForProgram(program);
  EXPECT_EQ(end.exit_status, 0);
  EXPECT_GT(text.size(), 4096u);
  EXPECT_EQ(FailureLinesOf(text), LinesOf(ReadFileBytes(data + "/twopeng.dat")));
  EXPECT_EQ(FailureLinesOf(text).size(), EffectsAtProbZero(host).size());
}

}  // namespace
}  // namespace glimrax::testing
