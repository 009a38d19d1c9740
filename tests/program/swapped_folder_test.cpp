// Root's nightly run on a data folder inside a folder that the game's user
// owns (a data folder in the game's home): that user may rename `data` at
// any moment, swapping a folder of root's for one of its own whose log is a
// link to a file of root's. The run judges each folder it opens on the way
// and works in the one it opened to its end, so whichever folder it got,
// root's file is never reached with root's power: root's folder, reached
// through the user's, is refused (201); in the user's own the run acts as
// the user, whom the kernel keeps from root's file (5), or finds its path
// swapped to the other folder once it holds the lock (75). The game's user
// is 65534 (nobody).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "owned_files.h"
#include "partial_pass.h"
#include "program_run.h"

namespace glimrax::testing {
namespace {

constexpr uid_t kGameUser = 65534;
constexpr int kRuns = 400;

// Every player from 2 to 150 cloaked with a large reserve: at odds 0 each run
// fails all their cloaks and recloaks them, so every run writes the log.
HostData EveryRunWritesTheLog() {
  std::vector<std::pair<int, PlayerSetup>> players;
  for (int number = 2; number <= 150; ++number) {
    players.push_back({number, {"Pilot " + std::to_string(number), 2500, 30000}});
  }
  return MakeHostData(151, players);
}

// A child process that gives up root for the game's user, as setpriv does
// (groups cleared, group and user ids changed for good), and then swaps the
// two folders as fast as it can until it is killed.
pid_t StartSwapping(const std::string& one, const std::string& other) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  if (::setgroups(0, nullptr) != 0 || ::setresgid(kGameUser, kGameUser, kGameUser) != 0 ||
      ::setresuid(kGameUser, kGameUser, kGameUser) != 0) {
    ::_exit(1);
  }
  for (;;) {
    if (::renameat2(AT_FDCWD, one.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) != 0) {
      ::_exit(2);
    }
  }
}

TEST(SwappedDataFolder, RootsFileIsNeverTouchedWhateverFolderTheRunGets) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "root must run the program while another user swaps its folder; the tests "
                    "run as uid "
                 << ::geteuid();
  }
  TemporaryFolder folder(Storage::kMemory);
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  const std::string home = folder.path() + "/home";
  const std::string data = home + "/data";
  const std::string users_own = home + "/own";
  const std::string secret = folder.path() + "/secret";
  const HostData host = EveryRunWritesTheLog();

  // Root's own file, that only root and root's group may change.
  WriteFileBytes(secret, MarkedLog());
  ASSERT_EQ(::chmod(secret.c_str(), 0660), 0);
  const Bytes secret_bytes = ReadFileBytes(secret);

  std::filesystem::create_directory(home);
  PutHostFolder(data, host, true);  // root's, as root made it
  PutHostFolder(users_own, host, false);
  std::filesystem::create_symlink(secret, users_own + "/twopeng.dat");
  GiveTo(users_own, kGameUser);
  ASSERT_EQ(::chown(home.c_str(), kGameUser, kGameUser), 0);
  ASSERT_EQ(::chmod(home.c_str(), 0755), 0);

  const pid_t swapper = StartSwapping(data, users_own);
  int touched = 0;
  std::map<int, int> statuses;
  const auto started = std::chrono::steady_clock::now();
  for (int run = 0; run < kRuns; ++run) {
    const ProgramRun ended = RunProgram(GLIMRAX_PROGRAM, {"0", data});
    ++statuses[ended.exit_status];
    if (ReadFileBytes(secret) != secret_bytes) {
      ++touched;
      WriteFileBytes(secret, secret_bytes);
    }
  }
  const auto took = std::chrono::steady_clock::now() - started;
  ::kill(swapper, SIGKILL);
  int status = 0;
  ::waitpid(swapper, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the swapping stopped early";
  const struct stat info = [&] {
    struct stat s {};
    ::stat(secret.c_str(), &s);
    return s;
  }();
  std::string ends;
  for (const auto& [exit_status, runs] : statuses) {
    ends += " " + std::to_string(runs) + " ended " + std::to_string(exit_status) + ";";
  }
  std::printf(
      "[ figures  ] %d runs in %lld ms: root's file written in %d;%s\n", kRuns,
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
      touched, ends.c_str());
  EXPECT_EQ(touched, 0);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_mode & 07777, 0660u);
  // Both folders were reached: the swapping raced the runs.
  EXPECT_GT(statuses[201], 0);
  EXPECT_GT(statuses[5] + statuses[75], 0);
  EXPECT_EQ(statuses[201] + statuses[5] + statuses[75], kRuns);
}

}  // namespace
}  // namespace glimrax::testing
