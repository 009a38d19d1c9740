// The built program meeting the limits of a real system rather than
// simulated faults: a disk that fills up during the pass, no free file entry,
// a write-protected log, too few file handles, a file-size limit. Each run
// must end with the right status and error line and leave the files
// consistent: every record old or new, whole messages and whole log lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "partial_pass.h"
#include "program_process.h"
#include "program_run.h"

namespace glimrax::testing {
namespace {

// A mount made for one test, undone again however the test ends.
class TestMount {
 public:
  explicit TestMount(std::string target) : target_(std::move(target)) {}
  ~TestMount() {
    if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
  }
  TestMount(const TestMount&) = delete;
  TestMount& operator=(const TestMount&) = delete;

  // A small tmpfs on the target folder, with `limits` such as "size=64k".
  bool MountTmpfs(const std::string& limits) {
    const std::string options = limits + ",mode=0755";
    return Mount("tmpfs", "tmpfs", MS_NOSUID | MS_NODEV, options.c_str());
  }
  // The target file itself again, read-only, as a write-protected disk.
  bool MountReadOnlyCopyOfItself() {
    return Mount(target_.c_str(), nullptr, MS_BIND, nullptr) &&
           Mount(nullptr, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
  }
  std::string Refusal() const { return std::strerror(error_); }

 private:
  bool Mount(const char* source, const char* type, unsigned long flags, const char* options) {
    if (::mount(source, target_.c_str(), type, flags, options) != 0) {
      error_ = errno;
      return false;
    }
    mounted_ = true;
    return true;
  }

  std::string target_;
  bool mounted_ = false;
  int error_ = 0;
};

// Takes every free block of the file system that holds `folder`.
void FillUp(const std::string& folder) {
  const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::vector<char> block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
}

TEST(RealFaults, AFullDiskStopsTheRunAtTheLogWithWholeMessagesAndLines) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "a full disk is a small tmpfs mounted by the test, which needs root";
  }
  const TemporaryFolder folder;
  const std::string data = folder.path() + "/disk";
  std::filesystem::create_directory(data);
  TestMount disk(data);
  if (!disk.MountTmpfs("size=64k")) {
    GTEST_SKIP() << "mounting a tmpfs was refused (" << disk.Refusal()
                 << "); a full disk cannot be made here";
  }
  const HostData host = AllCloaked();
  PutHostFolder(data, host, true);
  FillUp(data);

  const ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {"0", data});
  EXPECT_EQ(run.exit_status, 101);
  EXPECT_EQ(run.standard_output, "Runtime error 101 at 0004:0003.\r\n");
  EXPECT_NE(run.standard_error.find("could not write it: No space left on device.\n"),
            std::string::npos);
  EXPECT_TRUE(run.standard_error.ends_with("Could not write " + data +
                                           "/twopeng.dat: No space left on device.\n"))
      << run.standard_error;
  const PassProgress progress = CheckStoppedPass(data, host, true, true);
  std::printf("[ figures  ] full disk: %d messages stored, %d lines logged, %d failures written\n",
              progress.posts, progress.lines, progress.records);
  // The disk filled in the middle of the pass: the message file's last block
  // took some posts and then no more, the log's block some lines more.
  EXPECT_GT(progress.posts, 0);
  EXPECT_LT(progress.posts, progress.lines);
  EXPECT_GT(progress.lines, 0);
  EXPECT_LT(progress.lines, static_cast<int>(EffectsAtProbZero(host).size()));
  // The player whose line did not fit keeps his records.
  EXPECT_EQ(progress.records, progress.lines);
}

TEST(RealFaults, NoRoomForANewFileStopsTheRunAtTheLogsCreation) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "a file system without free file entries is a small tmpfs mounted by the "
                    "test, which needs root";
  }
  const TemporaryFolder folder;
  const std::string data = folder.path() + "/disk";
  std::filesystem::create_directory(data);
  TestMount disk(data);
  // Four entries: the folder and the three record files; none for the log.
  if (!disk.MountTmpfs("size=1m,nr_inodes=4")) {
    GTEST_SKIP() << "mounting a tmpfs was refused (" << disk.Refusal() << ")";
  }
  const HostData host = TwoCloaked();
  PutHostFolder(data, host, false);

  const ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {"0", data});
  EXPECT_EQ(run.exit_status, 101);
  EXPECT_EQ(run.standard_output, "Runtime error 101 at 0004:0007.\r\n");
  const PassProgress progress = CheckStoppedPass(data, host, false, false);
  EXPECT_EQ(progress.posts, 1);
  EXPECT_EQ(progress.records, 0);
}

TEST(RealFaults, AWriteProtectedLogStopsTheRunWithCode150BeforeThePost) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "the write-protected log is a read-only bind mount, which needs root";
  }
  const TemporaryFolder folder;
  const std::string data = folder.path() + "/data";
  const HostData host = TwoCloaked();
  PutHostFolder(data, host, true);
  TestMount log(data + "/twopeng.dat");
  if (!log.MountReadOnlyCopyOfItself()) {
    GTEST_SKIP() << "a read-only bind mount was refused (" << log.Refusal() << ")";
  }

  const ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {"0", data});
  EXPECT_EQ(run.exit_status, 150);
  EXPECT_EQ(run.standard_output, "Runtime error 150 at 0004:0001.\r\n");
  const PassProgress progress = CheckStoppedPass(data, host, true, false);
  EXPECT_EQ(progress.posts, 0);
  EXPECT_EQ(progress.records, 0);
  EXPECT_EQ(ReadFileBytes(data + "/twopeng.dat"), MarkedLog());
}

TEST(RealFaults, TooFewFileHandlesStopTheRunAtTheOpenThatFindsNone) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime in the program needs spare file handles of its own "
                  "(its checks of memory open a pipe), so a limit on them tests the runtime";
#endif
  // Standard input, output and error take handles 0 to 2, and the open data
  // folder handle 3; the limit (set through prlimit) leaves room for one,
  // two or three files more. The existence checks open one file at a time,
  // so they all pass.
  const struct {
    int handles;
    const char* error_line;
    int posts;
  } cases[] = {
      {5, "Runtime error 004 at 0002:0001.\r\n", 0},
      {6, "Runtime error 004 at 0003:0001.\r\n", 0},
      // The log's open finds no handle, before the first message.
      {7, "Runtime error 004 at 0004:0001.\r\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handles);
    const TemporaryFolder folder;
    const std::string data = folder.path() + "/data";
    const HostData host = TwoCloaked();
    PutHostFolder(data, host, true);
    FILE* output = std::tmpfile();
    ASSERT_NE(output, nullptr);
    const ProcessEnd end = WaitForProgram(StartProgram(
        "/usr/bin/prlimit", {"--nofile=" + std::to_string(c.handles), GLIMRAX_PROGRAM, "0", data},
        {kNullDevice, ::fileno(output), kNullDevice}));
    EXPECT_EQ(end.exit_status, 4);
    char line[64] = {};
    std::rewind(output);
    const std::size_t got = std::fread(line, 1, sizeof line - 1, output);
    std::fclose(output);
    EXPECT_EQ(std::string(line, got), c.error_line);
    const PassProgress progress = CheckStoppedPass(data, host, true, false);
    EXPECT_EQ(progress.posts, c.posts);
    EXPECT_EQ(progress.records, 0);
  }
}

// A data folder of 100,000 other entries costs no more memory than an empty
// one: the listing keeps only names that could stand for a host file. With
// the address space limited (set through prlimit) as an operator's
// `ulimit -v 4000` does, the run still does its whole job.
TEST(RealFaults, AFolderOfAHundredThousandOtherEntriesFitsInFourMegabytes) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime reserves far more address space than any limit here";
#endif
  const TemporaryFolder folder;
  const std::string data = folder.path() + "/data";
  const HostData host = TwoCloaked();
  PutHostFolder(data, host, true);
  for (int entry = 0; entry < 100'000; ++entry) {
    const std::string name = data + "/other-" + std::to_string(entry) + ".txt";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
  const ProgramRun run =
      RunProgram("/usr/bin/prlimit", {"--as=4096000", GLIMRAX_PROGRAM, "0", data});
  EXPECT_EQ(run.exit_status, 0) << run.standard_error;
  const PassProgress progress = CheckStoppedPass(data, host, true, false);
  EXPECT_EQ(progress.records, 2);
}

// The time zone is loaded at start-up: with every file handle taken by the
// pass, a stamp still carries the local hour, not UTC's.
TEST(RealFaults, AStampTakenWithNoHandleLeftShowsTheLocalTime) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime needs spare file handles of its own";
#endif
  const TemporaryFolder folder;
  const std::string data = folder.path() + "/data";
  const HostData host = TwoCloaked();
  PutHostFolder(data, host, false);
  const std::string zone = "Asia/Tokyo";  // nine hours from UTC, all year
  timespec started{};
  ::clock_gettime(CLOCK_REALTIME, &started);
  // One handle for the data folder and three for the record files; the log
  // finds none and stops the run after the first post.
  const ProcessEnd end =
      WaitForProgram(StartProgram("/usr/bin/env", {"TZ=" + zone, "/usr/bin/prlimit", "--nofile=7",
                                                   GLIMRAX_PROGRAM, "0", data}));
  timespec ended{};
  ::clock_gettime(CLOCK_REALTIME, &ended);
  EXPECT_EQ(end.exit_status, 4);
  const Bytes messages = ReadFileBytes(data + "/twsmf.dat");
  ASSERT_EQ(messages.size(), host.messages.size() + 186);
  const Bytes posted = Record(messages, 186, host.messages.size() / 186);
  const std::string stamped(posted.begin() + 166, posted.begin() + 177);
  std::set<std::string> allowed;
  for (std::time_t second = started.tv_sec; second <= ended.tv_sec; ++second) {
    std::tm utc{};
    ::gmtime_r(&second, &utc);
    const int hour = (utc.tm_hour + 9) % 24;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d %s", hour % 12 == 0 ? 12 : hour % 12,
                  utc.tm_min, utc.tm_sec, hour < 12 ? "AM" : "PM");
    allowed.insert(text);
  }
  EXPECT_EQ(allowed.count(stamped), 1u) << stamped;
}

TEST(RealFaults, AFileSizeLimitFailsAPostLikeAFullDiskInsteadOfKillingTheRun) {
  // The message file ends 98 bytes short of the operator's file-size limit
  // (set through prlimit), so that every post would cross it. A new record
  // that a page boundary crosses is made room for first, by growing the
  // file, and it is that which the limit refuses.
  const struct {
    int message_records;
    std::string why;
  } cases[] = {
      {107, "could not write it: File too large"},
      {22, "could not make room for it: File too large"},  // 22 x 186 = 4092
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message_records);
    const TemporaryFolder folder;
    const std::string data = folder.path() + "/data";
    HostData host = TwoCloaked();
    host.messages = MessageFileOf(c.message_records);
    PutHostFolder(data, host, true);
    const std::string limit = "--fsize=" + std::to_string(host.messages.size() + 98);

    const ProgramRun run = RunProgram("/usr/bin/prlimit", {limit, GLIMRAX_PROGRAM, "0", data});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.standard_output, "");
    const PassProgress progress = CheckStoppedPass(data, host, true, true);
    EXPECT_TRUE(ReadFileBytes(data + "/twsmf.dat") == host.messages) << "a post got in";
    EXPECT_NE(run.standard_error.find("The message to player #3 was not stored in " + data +
                                      "/twsmf.dat: " + c.why + ".\n"),
              std::string::npos)
        << run.standard_error;
    EXPECT_EQ(progress.lines, 2);
    EXPECT_EQ(progress.records, 2);
  }
}

}  // namespace
}  // namespace glimrax::testing
