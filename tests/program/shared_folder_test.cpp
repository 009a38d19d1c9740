// The built program on a data folder that users other than the running one
// may write. Any of them can put a link there in place of a data file, aimed
// at a file of the running user's own, so the run follows no link in such a
// folder. Game data on a FAT disk shows every folder as writable by everyone,
// but holds no links, so it runs as before (the runs of wrong_files_test.cpp
// use a folder writable by everyone).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "partial_pass.h"
#include "program_run.h"

namespace glimrax::testing {
namespace {

constexpr uid_t kUnprivileged = 65534;
constexpr uid_t kSomeoneElse = 1234;

// Run by root, the test runs the program as user 65534 through setpriv, from
// a copy beside the data, and the links belong to yet another user; run by
// any other user, the program runs as that user and the links are its own.
class SharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(folder_.path().c_str(), 0755);
    WriteFileBytes(Program(), ReadFileBytes(GLIMRAX_PROGRAM));
    ::chmod(Program().c_str(), 0755);
  }
  std::string Data() const { return folder_.path() + "/data"; }
  std::string Program() const { return folder_.path() + "/glimrax"; }
  std::string Private() const { return folder_.path() + "/private"; }
  bool AsRoot() const { return ::geteuid() == 0; }
  uid_t RunningUser() const { return AsRoot() ? kUnprivileged : ::geteuid(); }

  // The data folder, the user's, with `mode`, and in it `name` as a link to
  // a file that the user alone may read and write.
  void Plant(const std::string& name, const Bytes& private_bytes, mode_t mode) {
    std::filesystem::remove_all(Data());
    PutHostFolder(Data(), host_, true);
    WriteFileBytes(Private(), private_bytes);
    ::chmod(Private().c_str(), 0600);
    const std::string planted = Data() + "/" + name;
    std::filesystem::remove(planted);
    std::filesystem::create_symlink(Private(), planted);
    if (AsRoot()) {
      for (const auto& entry : std::filesystem::directory_iterator(Data())) {
        ::lchown(entry.path().c_str(), kUnprivileged, kUnprivileged);
      }
      ::lchown(planted.c_str(), kSomeoneElse, kSomeoneElse);
      ::chown(Data().c_str(), kUnprivileged, kUnprivileged);
      ::chown(Private().c_str(), kUnprivileged, kUnprivileged);
    }
    ::chmod(Data().c_str(), mode);
  }
  ProgramRun Run() { return RunProgram(Program(), {"0", Data()}, AsRoot() ? kUnprivileged : 0); }

  TemporaryFolder folder_;
  const HostData host_ = TwoCloaked();
};

TEST_F(SharedFolder, ALinkInAFolderThatOthersMayWriteIsNotFollowed) {
  const struct {
    const char* name;
    Bytes private_bytes;
    int exit_status;
    std::string console_tail;
    const char* error_line;
    int posts;
  } cases[] = {
      {"twdata.dat", host_.players, 1, "Error: TWDATA.DAT not found.\n", "", 0},
      {"ShipFile.dat", host_.ships, 1, "Error: SHIPFILE.DAT not found.\n", "", 0},
      // A link is no path to a file: code 3, at the log's open, before the
      // first message.
      {"twopeng.dat", MarkedLog(), 3, "", "Runtime error 003 at 0004:0001.\r\n", 0},
  };
  const struct {
    const char* label;
    mode_t mode;
  } folders[] = {{"writable by everyone", 0777},
                 {"writable by its group", 0770},
                 {"writable by everyone, sticky", 01777}};
  for (const auto& folder : folders) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(folder.label) + ", " + c.name);
      Plant(c.name, c.private_bytes, folder.mode);
      const ProgramRun run = Run();
      EXPECT_EQ(run.exit_status, c.exit_status);
      EXPECT_EQ(run.standard_output, c.error_line);
      if (!c.console_tail.empty()) {
        EXPECT_NE(run.standard_error.find(c.console_tail + "Cannot open " + Data() + "/" + c.name +
                                          " for reading and writing: Too many levels of symbolic "
                                          "links.\n"),
                  std::string::npos);
      }
      EXPECT_TRUE(ReadFileBytes(Private()) == c.private_bytes) << "the user's own file changed";
      const PassProgress progress = CheckStoppedPass(Data(), host_, true, false);
      EXPECT_EQ(progress.posts, c.posts);
      EXPECT_EQ(progress.records, 0);
    }
  }
}

// In a folder that only its owner may write, a link can only be the
// owner's own doing (or root's), and is followed as ever.
TEST_F(SharedFolder, ALinkInTheUsersOwnFolderIsFollowed) {
  Plant("twopeng.dat", MarkedLog(), 0755);
  const ProgramRun run = Run();
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.standard_output, "");
  // The log is read back through the link: its lines are in the user's file.
  const PassProgress progress = CheckStoppedPass(Data(), host_, true, false);
  EXPECT_EQ(progress.lines, 2);
  EXPECT_EQ(progress.records, 2);
}

}  // namespace
}  // namespace glimrax::testing
