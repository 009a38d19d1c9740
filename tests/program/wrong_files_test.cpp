// The built program on data folders that hold the wrong thing: files the
// user may not write, a directory, FIFO or device where a data file should
// be, a data folder that is missing or a plain file. Read-only files are
// shown by running the program as an unprivileged user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "expected_pass.h"
#include "partial_pass.h"
#include "program_run.h"

namespace glimrax::testing {
namespace {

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
    PutHostFolder(Data(), host_, true);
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
    EXPECT_EQ(LastLines(run.standard_error, 2),
              std::string(c.message) + "\nCannot open " + file +
                  " for reading and writing: Permission denied.\n");
    EXPECT_EQ(run.standard_output, "");
    const PassProgress progress = CheckStoppedPass(Data(), host_, true, false);
    EXPECT_EQ(progress.posts, 0);
    ::chmod(file.c_str(), 0666);
  }
}

// A log that the user may not write, or a missing one that the user may not
// create, is found out before the first message: three nightly runs each
// stop at the log with code 5, and no player is told of a failure that none
// of them carried out.
TEST_F(UnprivilegedRun, ALogThatMayNotBeWrittenOrCreatedStopsTheRunBeforeItsFirstMessage) {
  const std::string log = Data() + "/twopeng.dat";
  const struct {
    const char* label;
    std::function<void()> make;
    const char* error_line;
    bool log_kept;
  } cases[] = {
      {"a read-only log", [&] { ::chmod(log.c_str(), 0444); },
       "Runtime error 005 at 0004:0001.\r\n", true},
      // Not even its owner may create a log here, when the tests do not run
      // as root.
      {"no log, in a folder the user may not write",
       [&] {
         std::filesystem::remove(log);
         ::chmod(Data().c_str(), 0555);
       },
       "Runtime error 005 at 0004:0007.\r\n", false},
  };
  constexpr int kNights = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ::chmod(Data().c_str(), 0777);
    PutHostFolder(Data(), host_, true);
    const Bytes log_before = ReadFileBytes(log);
    c.make();
    for (int night = 0; night < kNights; ++night) {
      const ProgramRun run = Run();
      EXPECT_EQ(run.exit_status, 5);
      EXPECT_EQ(run.standard_output, c.error_line);
    }
    const HostFolderFiles now = ReadHostFolder(Data());
    const auto messages_posted =
        static_cast<int>((now.messages.size() - host_.messages.size()) / kMessageRecordSize);
    std::printf("[ figures  ] %s: %d runs, %d messages posted\n", c.label, kNights,
                messages_posted);
    EXPECT_EQ(messages_posted, 0);
    EXPECT_TRUE(now.messages == host_.messages);
    EXPECT_TRUE(now.players == host_.players);
    EXPECT_TRUE(now.ships == host_.ships);
    if (c.log_kept) {
      EXPECT_TRUE(ReadFileBytes(log) == log_before);
    } else {
      EXPECT_FALSE(std::filesystem::exists(log));
    }
  }
}

// A log that a run creates with the bits that the umask leaves (0444 under
// 0222) would refuse the run's own second line with 005; it takes the
// message file's bits instead, so that every line gets in.
TEST_F(UnprivilegedRun, ALogCreatedUnderAStrictUmaskTakesTheMessageFilesBits) {
  const std::string log = Data() + "/twopeng.dat";
  std::filesystem::remove(log);
  const mode_t umask_before = ::umask(0222);
  const ProgramRun run = Run();
  ::umask(umask_before);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.standard_output, "");
  struct stat info {};
  ASSERT_EQ(::stat(log.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0666u);
  EXPECT_EQ(LinesOf(ReadFileBytes(log)).size(), 2u);
}

// Without read permission on the folder its names cannot be listed; the
// host files are then looked for under their exact names only.
TEST_F(UnprivilegedRun, AFolderThatMayNotBeListedIsUsedUnderTheExactNames) {
  ::chmod(Data().c_str(), 0333);
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_status, 0);
  const PassProgress progress = CheckStoppedPass(Data(), host_, true, false);
  EXPECT_EQ(progress.records, 2);
  EXPECT_EQ(progress.lines, 2);

  std::filesystem::rename(Data() + "/twdata.dat", Data() + "/TWDATA.DAT");
  run = Run();
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(LastLines(run.standard_error, 2),
            "Error: TWDATA.DAT not found.\nCannot open " + Data() +
                "/twdata.dat for reading and writing: No such file or directory.\n");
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
    PutHostFolder(Data(), host_, false);
    const std::string log = Data() + "/twopeng.dat";
    ASSERT_EQ(c.make(log.c_str()), 0);
    const ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {"0", Data()});
    // Refused access is code 5, named at the open of twopeng.dat.
    EXPECT_EQ(run.exit_status, 5);
    EXPECT_EQ(run.standard_output, "Runtime error 005 at 0004:0001.\r\n");
    const PassProgress progress = CheckStoppedPass(Data(), host_, false, false);
    EXPECT_EQ(progress.posts, 0);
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
    std::string explanation;
  } cases[] = {
      {"twsmf.dat a directory", Data(),
       [](const std::string& data) {
         std::filesystem::remove(data + "/twsmf.dat");
         std::filesystem::create_directory(data + "/twsmf.dat");
       },
       "Error: TWSMF.DAT not found.",
       "Cannot open " + Data() + "/twsmf.dat for reading and writing: Is a directory."},
      {"twsmf.dat a FIFO", Data(),
       [](const std::string& data) {
         std::filesystem::remove(data + "/twsmf.dat");
         ::mkfifo((data + "/twsmf.dat").c_str(), 0666);
       },
       "Error: TWSMF.DAT not found.",
       "Cannot open " + Data() + "/twsmf.dat for reading and writing: Permission denied."},
      // A device gives as many whole records as asked for, and takes them.
      {"twsmf.dat a device", Data(),
       [](const std::string& data) {
         std::filesystem::remove(data + "/twsmf.dat");
         std::filesystem::create_symlink("/dev/zero", data + "/twsmf.dat");
       },
       "Error: TWSMF.DAT not found.",
       "Cannot open " + Data() + "/twsmf.dat for reading and writing: Permission denied."},
      {"data folder missing", Data() + "/gone", [](const std::string&) {},
       "Error: TWDATA.DAT not found.",
       "The data folder " + Data() + "/gone/ cannot be used: No such file or directory."},
      {"data folder a plain file", Data() + "/twdata.dat", [](const std::string&) {},
       "Error: TWDATA.DAT not found.",
       "The data folder " + Data() + "/twdata.dat/ cannot be used: Not a directory."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(Data());
    PutHostFolder(Data(), host_, true);
    c.spoil(Data());
    const ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {"0", c.data_path});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(LastLines(run.standard_error, 2), c.message + ("\n" + c.explanation) + "\n");
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(ReadFileBytes(Data() + "/twdata.dat"), host_.players);
    EXPECT_EQ(ReadFileBytes(Data() + "/ShipFile.dat"), host_.ships);
  }
}

}  // namespace
}  // namespace glimrax::testing
