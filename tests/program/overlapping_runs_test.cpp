// Runs that overlap on one data folder, as two cron lines or a cron line and
// a run by hand do: they take turns on the folder's lock, so every run keeps
// all of its work; and a script holding the same lock with flock(1) keeps
// runs waiting, until it lets go or the wait limit is reached.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host_files.h"
#include "partial_pass.h"
#include "program_process.h"
#include "program_run.h"

namespace glimrax::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int16_t kReserve = 30000;
constexpr char kFlock[] = "/usr/bin/flock";

// Every player from 2 to 150 cloaked with a large reserve: at odds 0 each run
// fails all 149 cloaks and recloaks them, so every run has the same work.
HostData EveryCloakFailsEveryRun() {
  std::vector<std::pair<int, PlayerSetup>> players;
  for (int number = 2; number <= 150; ++number) {
    players.push_back({number, {"Pilot " + std::to_string(number), 2500, kReserve}});
  }
  return MakeHostData(151, players);
}

int CountLines(const Bytes& log) {
  int lines = 0;
  for (std::size_t i = 0; i + 1 < log.size(); ++i) lines += log[i] == '\r' && log[i + 1] == '\n';
  return lines;
}

std::string TextOf(const std::string& path) {
  const std::vector<unsigned char> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(OverlappingRuns, RunsStartedAtOnceEachKeepAllTheirWork) {
  constexpr int kRounds = 5;
  constexpr int kRuns = 8;
  const HostData data = EveryCloakFailsEveryRun();
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TemporaryFolder folder(Storage::kMemory);
    const std::string data_path = folder.path() + "/data";
    PutHostFolder(data_path, data, false);
    std::vector<pid_t> runs;
    for (int run = 0; run < kRuns; ++run) {
      runs.push_back(StartProgram(GLIMRAX_PROGRAM, {"0", data_path}));
    }
    for (const pid_t run : runs) EXPECT_EQ(WaitForProgram(run).exit_status, 0);

    const HostFolderFiles now = ReadHostFolder(data_path);
    const std::size_t added = now.messages.size() - data.messages.size();
    EXPECT_EQ(added % kMessageRecordSize, 0u);
    const int messages = static_cast<int>(added / kMessageRecordSize);
    const int lines = CountLines(now.log);
    int reserve_changes = 0;
    for (std::size_t number = 2; number <= 150; ++number) {
      ShipRecord ship;
      const Bytes record = Record(now.ships, kShipRecordSize, number);
      std::copy(record.begin(), record.end(), ship.bytes.begin());
      reserve_changes += kReserve - CloakReserve(ship);
    }
    const int failures = kRuns * 149;
    EXPECT_EQ(messages, failures);
    EXPECT_EQ(lines, failures);
    EXPECT_EQ(reserve_changes, failures);
    std::printf(
        "[ figures  ] round %d: %d runs at once, %d failures: %d messages, %d lines, %d reserve "
        "units spent\n",
        round, kRuns, failures, messages, lines, reserve_changes);
  }
}

// flock(1) on twdata.dat, holding the lock (exclusive, or shared as a
// script that only reads or copies the folder may take it) until the test
// closes the pipe that its command reads.
enum class ScriptLock { kExclusive, kShared };

class ScriptHoldingTheLock {
 public:
  explicit ScriptHoldingTheLock(const std::string& file, ScriptLock kind = ScriptLock::kExclusive) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    std::vector<std::string> arguments = {file, "cat"};
    if (kind == ScriptLock::kShared) arguments.insert(arguments.begin(), "--shared");
    process_ = StartProgram(kFlock, arguments, StandardStreams{ends[0]});
    ::close(ends[0]);
    feed_ = ends[1];
    // Until flock(1) has it, a run could take the lock first.
    const int probe = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    while (::flock(probe, LOCK_EX | LOCK_NB) == 0) {
      ::flock(probe, LOCK_UN);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(probe);
  }
  ~ScriptHoldingTheLock() { Release(); }

  void Release() {
    if (feed_ < 0) return;
    ::close(feed_);
    feed_ = -1;
    EXPECT_EQ(WaitForProgram(process_).exit_status, 0);
  }

 private:
  pid_t process_ = -1;
  int feed_ = -1;
};

class LockedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(kFlock, X_OK) != 0) GTEST_SKIP() << "flock(1) (util-linux) is not installed";
    PutHostFolder(Data(), data_, false);
  }
  std::string Data() const { return folder_.path() + "/data"; }
  std::string ConsoleFile() const { return folder_.path() + "/console.txt"; }

  pid_t StartRun(bool dry_run = false) {
    const int console = ::open(ConsoleFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> arguments = {"0", Data()};
    if (dry_run) arguments.insert(arguments.begin(), "--dry-run");
    const pid_t run = StartProgram(GLIMRAX_PROGRAM, arguments,
                                   StandardStreams{kNullDevice, kNullDevice, console});
    ::close(console);
    return run;
  }

  TemporaryFolder folder_;
  const HostData data_ = MakeHostData(151, {{5, {"Ann", 2500, 0}}, {9, {"Bo", 2500, 2}}});
};

TEST_F(LockedFolderTest, ARunWaitsForAScriptsLockAndGoesOnWhenItIsReleased) {
  ScriptHoldingTheLock script(Data() + "/twdata.dat");
  const auto started = Clock::now();
  const pid_t run = StartRun();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  int status = 0;
  EXPECT_EQ(::waitpid(run, &status, WNOHANG), 0) << "the run did not wait for the lock";
  // The notice is out at once, not held back with the rest of the text.
  EXPECT_NE(
      TextOf(ConsoleFile())
          .find("Waiting: another run, or a script, holds the lock on " + Data() + "/twdata.dat."),
      std::string::npos);
  EXPECT_EQ(ReadHostFolder(Data()).messages, data_.messages);
  script.Release();
  EXPECT_EQ(WaitForProgram(run).exit_status, 0);
  EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(1500));
  const HostFolderFiles now = ReadHostFolder(Data());
  EXPECT_EQ(now.messages.size(), data_.messages.size() + 2 * kMessageRecordSize);
  EXPECT_EQ(CountLines(now.log), 2);
}

// A keyboard break, or a signal that ends the run, while it waits for the
// lock ends it at once, with nothing changed.
TEST_F(LockedFolderTest, ABreakOrAnEndingSignalWhileTheRunWaitsEndsItAtOnce) {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    ScriptHoldingTheLock script(Data() + "/twdata.dat");
    const pid_t run = StartRun();
    while (TextOf(ConsoleFile()).find("Waiting: ") == std::string::npos) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(run, signal_number);
    const auto signalled = Clock::now();
    const auto ended = [run] {
      siginfo_t info{};
      ::waitid(P_PID, static_cast<id_t>(run), &info, WEXITED | WNOHANG | WNOWAIT);
      return info.si_pid == run;
    };
    while (!ended() && Clock::now() - signalled < std::chrono::seconds(3)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - signalled);
    std::printf("[ figures  ] signal %d: the waiting run ended %lld ms after it\n", signal_number,
                static_cast<long long>(waited.count()));
    EXPECT_LT(waited, std::chrono::milliseconds(1000));
    // A run that is still waiting takes the lock once the script lets go.
    script.Release();
    const ProcessEnd end = WaitForProgram(run);
    if (signal_number == SIGINT) {
      EXPECT_EQ(end.exit_status, 255);
      const std::string console = TextOf(ConsoleFile());
      EXPECT_EQ(console.substr(console.size() - 3), "^C\n");
    } else {
      EXPECT_EQ(end.signal, SIGTERM);
    }
    const HostFolderFiles now = ReadHostFolder(Data());
    EXPECT_EQ(now.players, data_.players);
    EXPECT_EQ(now.ships, data_.ships);
    EXPECT_EQ(now.messages, data_.messages);
    EXPECT_FALSE(now.has_log);
  }
}

TEST_F(LockedFolderTest, ARunGivesUpAfterTheWaitLimitHavingChangedNothing) {
  ScriptHoldingTheLock script(Data() + "/twdata.dat");
  const auto started = Clock::now();
  const ProcessEnd end = WaitForProgram(StartRun());
  const auto waited = Clock::now() - started;
  EXPECT_EQ(end.exit_status, 75);
  EXPECT_GE(waited, std::chrono::seconds(30));
  EXPECT_LT(waited, std::chrono::seconds(35));
  EXPECT_NE(TextOf(ConsoleFile())
                .find("Error: the data folder is still locked after 30 seconds; nothing was "
                      "changed.\n"),
            std::string::npos);
  const HostFolderFiles now = ReadHostFolder(Data());
  EXPECT_EQ(now.players, data_.players);
  EXPECT_EQ(now.ships, data_.ships);
  EXPECT_EQ(now.messages, data_.messages);
  EXPECT_FALSE(now.has_log);
}

// A dry run changes nothing, so it shares the lock: dry runs go side by side
// with each other and with a script that holds the lock shared, while a real
// run waits for all of them, and a dry run waits for a real run or a script
// that holds the lock exclusively.
TEST_F(LockedFolderTest, ADryRunSharesTheLockAndARealRunWaitsForIt) {
  const struct {
    const char* label;
    ScriptLock held;
    bool dry_run;
    bool waits;
  } cases[] = {
      {"a dry run beside a shared lock", ScriptLock::kShared, true, false},
      {"a real run beside a shared lock", ScriptLock::kShared, false, true},
      {"a dry run beside an exclusive lock", ScriptLock::kExclusive, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScriptHoldingTheLock script(Data() + "/twdata.dat", c.held);
    const auto started = Clock::now();
    const pid_t run = StartRun(c.dry_run);
    if (c.waits) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      int status = 0;
      EXPECT_EQ(::waitpid(run, &status, WNOHANG), 0) << "the run did not wait for the lock";
      EXPECT_NE(TextOf(ConsoleFile())
                    .find("Waiting: another run, or a script, holds the lock on " + Data() +
                          "/twdata.dat."),
                std::string::npos);
      script.Release();
    }
    const ProcessEnd end = WaitForProgram(run);
    const auto took = Clock::now() - started;
    std::printf("[ figures  ] %s: status %d after %lld ms\n", c.label, end.exit_status,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_EQ(end.exit_status, 0);
    if (!c.waits) {
      EXPECT_LT(took, std::chrono::seconds(1));
      EXPECT_EQ(TextOf(ConsoleFile()).find("Waiting:"), std::string::npos);
    }
    script.Release();
    const HostFolderFiles now = ReadHostFolder(Data());
    EXPECT_EQ(now.messages.size(),
              data_.messages.size() + (c.dry_run ? 0 : 2) * kMessageRecordSize);
    std::filesystem::remove_all(Data());
    PutHostFolder(Data(), data_, false);
  }
}

// The test's own lock on twdata.dat, taken as a script's flock(1) takes it.
class HeldLock {
 public:
  explicit HeldLock(const std::string& file) : handle_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_EQ(::flock(handle_, LOCK_EX), 0);
  }
  ~HeldLock() { Release(); }
  void Release() {
    if (handle_ >= 0) ::close(handle_);
    handle_ = -1;
  }

 private:
  int handle_;
};

int ReserveUnitsSpent(const Bytes& ships) {
  int spent = 0;
  for (std::size_t number = 2; number <= 150; ++number) {
    ShipRecord ship;
    const Bytes record = Record(ships, kShipRecordSize, number);
    std::copy(record.begin(), record.end(), ship.bytes.begin());
    spent += kReserve - CloakReserve(ship);
  }
  return spent;
}

void PutFreshCopyInPlace(const std::string& path) {
  WriteFileBytes(path + ".new", ReadFileBytes(path));
  ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
}

// A script that holds the lock while it puts fresh copies of data files in
// place by rename (a restore from a backup, a purge of read messages): a run
// that opened the files before and waited for the lock works on the files
// that the names name once it has the lock, twdata.dat's lock taken anew. A
// name that no longer opens stops the run at that open, nothing changed; so
// does a data folder renamed away, a copy put in its place.
TEST(ARunThatWaited, WorksOnTheFilesThatTheNamesNameOnceItHasTheLock) {
  const struct {
    const char* label;
    std::vector<std::string> replaced;
    const char* removed;
    bool folder_replaced;
    int exit_status;
    const char* error_line;
    int failures;
  } cases[] = {
      {"twsmf.dat replaced", {"twsmf.dat"}, nullptr, false, 0, "", 149},
      {"all four files replaced",
       {"twdata.dat", "ShipFile.dat", "twsmf.dat", "twopeng.dat"},
       nullptr,
       false,
       0,
       "",
       149},
      {"twsmf.dat removed", {}, "twsmf.dat", false, 2, "Runtime error 002 at 0003:0001.\r\n", 0},
      {"the data folder replaced", {}, nullptr, true, 75, "", 0},
  };
  const HostData data = EveryCloakFailsEveryRun();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TemporaryFolder folder(Storage::kMemory);
    const std::string data_path = folder.path() + "/data";
    const std::string console_path = folder.path() + "/console.txt";
    const std::string output_path = folder.path() + "/output.txt";
    PutHostFolder(data_path, data, true);
    const HostFolderFiles before = ReadHostFolder(data_path);
    HeldLock script(data_path + "/twdata.dat");
    const int console = ::open(console_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int output = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t run = StartProgram(GLIMRAX_PROGRAM, {"0", data_path},
                                   StandardStreams{kNullDevice, output, console});
    ::close(console);
    ::close(output);
    // The run says that it waits after a second of waiting.
    const auto started = Clock::now();
    while (TextOf(console_path).find("Waiting: ") == std::string::npos &&
           Clock::now() - started < std::chrono::seconds(10)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const std::string& name : c.replaced) PutFreshCopyInPlace(data_path + "/" + name);
    if (c.removed != nullptr) std::filesystem::remove(data_path + "/" + c.removed);
    if (c.folder_replaced) {
      ASSERT_EQ(::rename(data_path.c_str(), (data_path + ".old").c_str()), 0);
      std::filesystem::copy(data_path + ".old", data_path);
    }
    script.Release();
    EXPECT_EQ(WaitForProgram(run).exit_status, c.exit_status);
    EXPECT_EQ(TextOf(output_path), c.error_line);

    const HostFolderFiles now = ReadHostFolder(data_path);
    const auto messages =
        c.removed != nullptr
            ? 0
            : static_cast<int>((now.messages.size() - data.messages.size()) / kMessageRecordSize);
    const int lines = CountLines(now.log) - CountLines(before.log);
    const int spent = ReserveUnitsSpent(now.ships);
    std::printf(
        "[ figures  ] %s while the run waited: %d lines logged, %d of 149 messages and %d of 149 "
        "reserve units spent in the files by their names\n",
        c.label, lines, messages, spent);
    EXPECT_EQ(messages, c.failures);
    EXPECT_EQ(lines, c.failures);
    EXPECT_EQ(spent, c.failures);
    if (c.failures == 0) {
      EXPECT_TRUE(now.players == before.players);
      EXPECT_TRUE(now.log == before.log);
    }
    if (c.folder_replaced) {
      EXPECT_NE(TextOf(console_path)
                    .find("Error: " + data_path +
                          "/ was replaced by another folder while the run started; nothing was "
                          "changed.\n"),
                std::string::npos);
      const HostFolderFiles old = ReadHostFolder(data_path + ".old");
      EXPECT_TRUE(old.players == before.players && old.ships == before.ships &&
                  old.messages == before.messages && old.log == before.log);
    }
  }
}

// A script that, over and over, takes the lock of the twdata.dat that its
// name names (looking again after the lock, as it must), puts a fresh copy
// of `name` in place by rename and lets the lock go, until it is stopped:
// the runs meanwhile race it between their opens and their lock tries.
class ScriptReplacingUnderTheLock {
 public:
  ScriptReplacingUnderTheLock(const std::string& data_path, const std::string& name)
      : thread_([this, data_path, name] { Replace(data_path, name); }) {}
  ~ScriptReplacingUnderTheLock() { Stop(); }

  // How many copies it put in place.
  int Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return replaced_;
  }

 private:
  void Replace(const std::string& data_path, const std::string& name) {
    const std::string lock_file = data_path + "/twdata.dat";
    const std::string replaced = data_path + "/" + name;
    while (!stop_) {
      const int held = ::open(lock_file.c_str(), O_RDONLY | O_CLOEXEC);
      struct stat locked {};
      struct stat named {};
      if (held >= 0 && ::flock(held, LOCK_EX) == 0 && ::fstat(held, &locked) == 0 &&
          ::stat(lock_file.c_str(), &named) == 0 && locked.st_ino == named.st_ino) {
        PutFreshCopyInPlace(replaced);
        ++replaced_;
      }
      if (held >= 0) ::close(held);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }

  std::atomic<bool> stop_ = false;
  int replaced_ = 0;
  std::thread thread_;
};

// Every cloaked player's cloak fails: with no reserve it is dropped
// (twdata.dat changes), with one unit that unit is spent (ShipFile.dat).
HostData EveryCloakFailsOnce(std::int16_t reserve) {
  std::vector<std::pair<int, PlayerSetup>> players;
  for (int number = 2; number <= 150; ++number) {
    players.push_back({number, {"Pilot " + std::to_string(number), 2500, reserve}});
  }
  return MakeHostData(151, players);
}

// The work of a run that ended 0, as the names show it: players still
// cloaked, or reserve units not spent.
int WorkMissingByName(const HostFolderFiles& now, std::int16_t reserve) {
  int missing = 0;
  for (std::size_t number = 2; number <= 150; ++number) {
    PlayerRecord player;
    const Bytes player_record = Record(now.players, kPlayerRecordSize, number);
    std::copy(player_record.begin(), player_record.end(), player.bytes.begin());
    ShipRecord ship;
    const Bytes ship_record = Record(now.ships, kShipRecordSize, number);
    std::copy(ship_record.begin(), ship_record.end(), ship.bytes.begin());
    missing += reserve == 0 ? IsCloaked(player) : CloakReserve(ship) != 0;
  }
  return missing;
}

// Whether the run got the lock at its first try or after a wait, it works on
// the files that the names name once the lock is its own.
TEST(ARunRacingAScript, WorksOnTheFilesThatTheNamesNameOnceItHoldsTheLock) {
  constexpr int kRuns = 40;
  const struct {
    const char* replaced;
    std::int16_t reserve;
  } cases[] = {{"twdata.dat", 0}, {"ShipFile.dat", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.replaced);
    const HostData data = EveryCloakFailsOnce(c.reserve);
    int passed = 0;
    int lost = 0;
    int copies = 0;
    const auto started = Clock::now();
    for (int run = 0; run < kRuns; ++run) {
      TemporaryFolder folder;
      const std::string data_path = folder.path() + "/data";
      PutHostFolder(data_path, data, false);
      ScriptReplacingUnderTheLock script(data_path, c.replaced);
      const ProcessEnd end = WaitForProgram(StartProgram(GLIMRAX_PROGRAM, {"0", data_path}));
      copies += script.Stop();
      if (end.exit_status != 0) continue;
      ++passed;
      const HostFolderFiles now = ReadHostFolder(data_path);
      const bool all_told =
          now.messages.size() == data.messages.size() + 149 * kMessageRecordSize &&
          CountLines(now.log) == 149;
      lost += all_told && WorkMissingByName(now, c.reserve) > 0;
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    std::printf(
        "[ figures  ] %s replaced %d times under the lock during %d runs (%lld ms): %d ended 0, "
        "%d of them with all 149 messages and lines but their work missing in %s by its name\n",
        c.replaced, copies, kRuns, static_cast<long long>(took.count()), passed, lost, c.replaced);
    EXPECT_EQ(passed, kRuns);
    EXPECT_EQ(lost, 0);
  }
}

}  // namespace
}  // namespace glimrax::testing
