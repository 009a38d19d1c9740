// The built program on real faults rather than simulated ones: a disk that
// fills up during the pass, files it may not write, a directory or a FIFO or
// nothing where a data file or the data folder should be, and a console that
// nobody reads. Each run must end with the right status and error line and
// leave the files consistent: every record old or new, whole messages and
// whole log lines only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "partial_pass.h"
#include "program_process.h"
#include "program_run.h"

namespace glimrax::testing {
namespace {

const Bytes kOldLogText = {'O', 'l', 'd', ' ', 'l', 'i', 'n', 'e', '\r', '\n'};

Bytes MarkedLog() {
  Bytes log = kOldLogText;
  log.push_back(0x1A);
  return log;
}

// Players 3 (no reserve) and 4 (one reserve unit) cloaked, or, for a long
// pass, every player from 2 to 150 with reserves 0 and 1 in turn.
HostData TwoCloaked() {
  return MakeHostData(151, {{3, {"Lina", 2100, 0}}, {4, {"Oskar", 2200, 1}}}, 4);
}

HostData AllCloaked() {
  std::vector<std::pair<int, PlayerSetup>> players;
  for (int number = 2; number <= 150; ++number) {
    players.push_back(
        {number,
         {"Cloaked " + std::to_string(number), 2400, static_cast<std::int16_t>(number % 2)}});
  }
  return MakeHostData(151, players, 5);
}

void PutData(const std::string& folder, const HostData& data, bool with_log) {
  std::filesystem::create_directories(folder);
  WriteFileBytes(folder + "/twdata.dat", data.players);
  WriteFileBytes(folder + "/ShipFile.dat", data.ships);
  WriteFileBytes(folder + "/twsmf.dat", data.messages);
  if (with_log) WriteFileBytes(folder + "/twopeng.dat", MarkedLog());
}

PassProgress CheckFiles(const std::string& folder, const HostData& data, bool log_existed,
                        bool posts_may_be_missing) {
  PassProgress progress;
  EXPECT_EQ(CheckPartialPass(data, EffectsAtProbZero(data), log_existed, MarkedLog(), kOldLogText,
                             ReadHostFolder(folder), posts_may_be_missing, progress),
            "");
  return progress;
}

std::string ConsoleTail(const std::string& text) {
  const std::size_t start = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
  return start == std::string::npos ? text : text.substr(start + 1);
}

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
  PutData(data, host, true);
  FillUp(data);

  const ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {"0", data});
  EXPECT_EQ(run.exit_status, 101);
  EXPECT_EQ(run.standard_output, "Runtime error 101 at 0004:0003.\r\n");
  const PassProgress progress = CheckFiles(data, host, true, true);
  std::printf("[ figures  ] full disk: %d messages stored, %d lines logged, %d failures written\n",
              progress.posts, progress.lines, progress.records);
  // The disk filled in the middle of the pass: the message file's last block
  // took some posts and then no more, the log's block some lines more.
  EXPECT_GT(progress.posts, 0);
  EXPECT_LT(progress.posts, progress.lines);
  EXPECT_GT(progress.lines, 0);
  EXPECT_LT(progress.lines, 149);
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
  PutData(data, host, false);

  const ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {"0", data});
  EXPECT_EQ(run.exit_status, 101);
  EXPECT_EQ(run.standard_output, "Runtime error 101 at 0004:0007.\r\n");
  const PassProgress progress = CheckFiles(data, host, false, false);
  EXPECT_EQ(progress.posts, 1);
  EXPECT_EQ(progress.records, 0);
}

TEST(RealFaults, AWriteProtectedLogStopsTheRunWithCode150AfterThePost) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "the write-protected log is a read-only bind mount, which needs root";
  }
  const TemporaryFolder folder;
  const std::string data = folder.path() + "/data";
  const HostData host = TwoCloaked();
  PutData(data, host, true);
  TestMount log(data + "/twopeng.dat");
  if (!log.MountReadOnlyCopyOfItself()) {
    GTEST_SKIP() << "a read-only bind mount was refused (" << log.Refusal() << ")";
  }

  const ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {"0", data});
  EXPECT_EQ(run.exit_status, 150);
  EXPECT_EQ(run.standard_output, "Runtime error 150 at 0004:0001.\r\n");
  const PassProgress progress = CheckFiles(data, host, true, false);
  EXPECT_EQ(progress.posts, 1);
  EXPECT_EQ(progress.records, 0);
  EXPECT_EQ(ReadFileBytes(data + "/twopeng.dat"), MarkedLog());
}

TEST(RealFaults, TooFewFileHandlesStopTheRunAtTheOpenThatFindsNone) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime in the program needs spare file handles of its own "
                  "(its checks of memory open a pipe), so a limit on them tests the runtime";
#endif
  // Standard input, output and error take handles 0 to 2; the limit (set
  // through prlimit) leaves room for one, two or three files more. The
  // existence checks open one file at a time, so they all pass.
  const struct {
    int handles;
    const char* error_line;
    int posts;
  } cases[] = {
      {4, "Runtime error 004 at 0002:0001.\r\n", 0},
      {5, "Runtime error 004 at 0003:0001.\r\n", 0},
      // The log's existence check finds no handle, so the log is taken to be
      // missing and its creation is what fails.
      {6, "Runtime error 004 at 0004:0007.\r\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handles);
    const TemporaryFolder folder;
    const std::string data = folder.path() + "/data";
    const HostData host = TwoCloaked();
    PutData(data, host, true);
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
    const PassProgress progress = CheckFiles(data, host, true, false);
    EXPECT_EQ(progress.posts, c.posts);
    EXPECT_EQ(progress.records, 0);
  }
}

TEST(RealFaults, AFileSizeLimitFailsAPostLikeAFullDiskInsteadOfKillingTheRun) {
  // The message file ends 98 bytes short of the operator's file-size limit
  // (set through prlimit), so that every post would cross it.
  const TemporaryFolder folder;
  const std::string data = folder.path() + "/data";
  HostData host = TwoCloaked();
  host.messages = MessageFileOf(107);
  PutData(data, host, true);
  const std::string limit = "--fsize=" + std::to_string(host.messages.size() + 98);

  const ProgramRun run = RunProgram("/usr/bin/prlimit", {limit, GLIMRAX_PROGRAM, "0", data});
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.standard_output, "");
  const PassProgress progress = CheckFiles(data, host, true, true);
  EXPECT_TRUE(ReadFileBytes(data + "/twsmf.dat") == host.messages) << "a post got in";
  EXPECT_EQ(progress.lines, 2);
  EXPECT_EQ(progress.records, 2);
}

// Root ignores file permissions, so the program runs here as the unprivileged
// user 65534 through setpriv; the files stay root's, with the modes below. The
// program runs from a copy beside the data, since that user may not be able
// to reach the build folder.
class UnprivilegedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(folder_.path().c_str(), 0755);
    WriteFileBytes(Program(), ReadFileBytes(GLIMRAX_PROGRAM));
    ::chmod(Program().c_str(), 0755);
    PutData(Data(), host_, true);
    for (const char* name : {"twdata.dat", "ShipFile.dat", "twsmf.dat", "twopeng.dat"}) {
      ::chmod((Data() + "/" + name).c_str(), 0666);
    }
    ::chmod(Data().c_str(), 0777);
  }
  // The folder must be writable again for its removal.
  void TearDown() override { ::chmod(Data().c_str(), 0777); }
  std::string Data() const { return folder_.path() + "/data"; }
  std::string Program() const { return folder_.path() + "/glimrax"; }
  ProgramRun Run() { return RunProgram(Program(), {"0", Data()}, ::geteuid() == 0 ? 65534 : 0); }

  TemporaryFolder folder_;
  const HostData host_ = TwoCloaked();
};

TEST_F(UnprivilegedRun, AReadOnlyRecordFileCountsAsMissing) {
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"twdata.dat", "Error: TWDATA.DAT not found."},
      {"twsmf.dat", "Error: TWSMF.DAT not found."},
      {"ShipFile.dat", "Error: SHIPFILE.DAT not found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Data() + "/" + c.name;
    ::chmod(file.c_str(), 0444);
    const ProgramRun run = Run();
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(ConsoleTail(run.standard_error), std::string(c.message) + "\n");
    EXPECT_EQ(run.standard_output, "");
    const PassProgress progress = CheckFiles(Data(), host_, true, false);
    EXPECT_EQ(progress.posts, 0);
    ::chmod(file.c_str(), 0666);
  }
}

TEST_F(UnprivilegedRun, ALogThatMayNotBeWrittenOrCreatedStopsTheRunAfterTheFirstPost) {
  const std::string log = Data() + "/twopeng.dat";
  ::chmod(log.c_str(), 0444);
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_status, 5);
  EXPECT_EQ(run.standard_output, "Runtime error 005 at 0004:0001.\r\n");
  PassProgress progress = CheckFiles(Data(), host_, true, false);
  EXPECT_EQ(progress.posts, 1);
  EXPECT_EQ(progress.records, 0);
  EXPECT_EQ(ReadFileBytes(log), MarkedLog());

  // No log, in a folder where the user may not create one (not even its
  // owner, when the tests do not run as root).
  PutData(Data(), host_, false);
  std::filesystem::remove(log);
  ::chmod(Data().c_str(), 0555);
  run = Run();
  EXPECT_EQ(run.exit_status, 5);
  EXPECT_EQ(run.standard_output, "Runtime error 005 at 0004:0007.\r\n");
  progress = CheckFiles(Data(), host_, false, false);
  EXPECT_EQ(progress.posts, 1);
  EXPECT_EQ(progress.records, 0);
  EXPECT_FALSE(std::filesystem::exists(log));
}

class WrongThingInTheFolder : public ::testing::Test {
 protected:
  std::string Data() const { return folder_.path() + "/data"; }
  TemporaryFolder folder_;
  const HostData host_ = TwoCloaked();
};

TEST_F(WrongThingInTheFolder, ALogThatIsNoPlainFileIsRefusedAccessAndLeftAlone) {
  const struct {
    const char* label;
    int (*make)(const char* path);
  } cases[] = {
      {"directory", [](const char* path) { return ::mkdir(path, 0755); }},
      {"FIFO", [](const char* path) { return ::mkfifo(path, 0666); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(Data());
    PutData(Data(), host_, false);
    const std::string log = Data() + "/twopeng.dat";
    ASSERT_EQ(c.make(log.c_str()), 0);
    const ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {"0", Data()});
    // Refused access is code 5, named at the open of twopeng.dat.
    EXPECT_EQ(run.exit_status, 5);
    EXPECT_EQ(run.standard_output, "Runtime error 005 at 0004:0001.\r\n");
    const PassProgress progress = CheckFiles(Data(), host_, false, false);
    EXPECT_EQ(progress.posts, 1);
    EXPECT_EQ(progress.records, 0);
    EXPECT_FALSE(std::filesystem::is_regular_file(log));
  }
}

TEST_F(WrongThingInTheFolder, ARecordFileOrTheFolderItselfMissingOrOfTheWrongKind) {
  const struct {
    const char* label;
    std::string data_path;
    std::function<void(const std::string&)> spoil;
    const char* message;
  } cases[] = {
      {"twsmf.dat a directory", Data(),
       [](const std::string& data) {
         std::filesystem::remove(data + "/twsmf.dat");
         std::filesystem::create_directory(data + "/twsmf.dat");
       },
       "Error: TWSMF.DAT not found."},
      {"twsmf.dat a FIFO", Data(),
       [](const std::string& data) {
         std::filesystem::remove(data + "/twsmf.dat");
         ::mkfifo((data + "/twsmf.dat").c_str(), 0666);
       },
       "Error: TWSMF.DAT not found."},
      // A device gives as many whole records as asked for, and takes them.
      {"twsmf.dat a device", Data(),
       [](const std::string& data) {
         std::filesystem::remove(data + "/twsmf.dat");
         std::filesystem::create_symlink("/dev/zero", data + "/twsmf.dat");
       },
       "Error: TWSMF.DAT not found."},
      {"data folder missing", Data() + "/gone", [](const std::string&) {},
       "Error: TWDATA.DAT not found."},
      {"data folder a plain file", Data() + "/twdata.dat", [](const std::string&) {},
       "Error: TWDATA.DAT not found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(Data());
    PutData(Data(), host_, true);
    c.spoil(Data());
    const ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {"0", c.data_path});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(ConsoleTail(run.standard_error), std::string(c.message) + "\n");
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(ReadFileBytes(Data() + "/twdata.dat"), host_.players);
    EXPECT_EQ(ReadFileBytes(Data() + "/ShipFile.dat"), host_.ships);
  }
}

// A pipe whose read end is closed before the program starts.
struct ReaderlessPipe {
  ReaderlessPipe() {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    write_end = ends[1];
  }
  ~ReaderlessPipe() { ::close(write_end); }
  int write_end = -1;
};

TEST(ClosedConsole, TheRunCompletesWhenNobodyReadsTheConsoleOrTheErrorLine) {
  const TemporaryFolder folder;
  const std::string data = folder.path() + "/data";
  const HostData host = AllCloaked();
  PutData(data, host, true);
  {
    const ReaderlessPipe console;
    const ProcessEnd end = WaitForProgram(
        StartProgram(GLIMRAX_PROGRAM, {"0", data}, {kNullDevice, kNullDevice, console.write_end}));
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.exit_status, 0);
  }
  PassProgress progress = CheckFiles(data, host, true, false);
  EXPECT_EQ(progress.records, 149);

  // A console on a device that takes nothing.
  std::filesystem::remove_all(data);
  PutData(data, host, true);
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const ProcessEnd end =
      WaitForProgram(StartProgram(GLIMRAX_PROGRAM, {"0", data}, {kNullDevice, kNullDevice, full}));
  ::close(full);
  EXPECT_EQ(end.exit_status, 0);
  progress = CheckFiles(data, host, true, false);
  EXPECT_EQ(progress.records, 149);
  EXPECT_EQ(progress.lines, 149);
  EXPECT_EQ(progress.posts, 149);

  // The error line too finds no reader; the status still tells the failure.
  std::filesystem::remove_all(data);
  PutData(data, host, false);
  std::filesystem::create_directory(data + "/twopeng.dat");
  const ReaderlessPipe output;
  const ReaderlessPipe console;
  const ProcessEnd stopped = WaitForProgram(StartProgram(
      GLIMRAX_PROGRAM, {"0", data}, {kNullDevice, output.write_end, console.write_end}));
  EXPECT_EQ(stopped.signal, 0);
  EXPECT_EQ(stopped.exit_status, 5);
}

TEST(ClosedConsole, StandardStreamsClosedAtStartNeverLeadConsoleTextIntoTheDataFiles) {
  // Started with no standard streams at all, the program must not let the
  // data files take their numbers, or the console text and the error line
  // would be written into them.
  const TemporaryFolder folder;
  const std::string data = folder.path() + "/data";
  const HostData host = TwoCloaked();
  const StandardStreams none{kClosedStream, kClosedStream, kClosedStream};
  PutData(data, host, true);
  ProcessEnd end = WaitForProgram(StartProgram(GLIMRAX_PROGRAM, {"0", data}, none));
  EXPECT_EQ(end.exit_status, 0);
  PassProgress progress = CheckFiles(data, host, true, false);
  EXPECT_EQ(progress.posts, 2);
  EXPECT_EQ(progress.records, 2);

  // A run that stops has an error line to write as well.
  std::filesystem::remove_all(data);
  PutData(data, host, false);
  std::filesystem::create_directory(data + "/twopeng.dat");
  end = WaitForProgram(StartProgram(GLIMRAX_PROGRAM, {"0", data}, none));
  EXPECT_EQ(end.exit_status, 5);
  progress = CheckFiles(data, host, false, false);
  EXPECT_EQ(progress.posts, 1);
  EXPECT_EQ(progress.records, 0);
}

}  // namespace
}  // namespace glimrax::testing
