// The built program run by root on a data folder that belongs to another
// account, as a nightly job in root's crontab is. Whoever owns the folder
// can put anything in it: links to root's own files among them. The run must
// act as that owner, so that the kernel's permission checks stand between a
// planted link and root's files, and must never touch a file the owner could
// not have changed. The owner is user 65534 here (nobody).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "expected_pass.h"
#include "owned_files.h"
#include "partial_pass.h"
#include "program_run.h"

namespace glimrax::testing {
namespace {

constexpr uid_t kOwner = 65534;

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

class RootOnAnotherUsersFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "the run must be root's, on a folder that another user owns; the tests "
                      "run as uid "
                   << ::geteuid();
    }
    // The owner must be able to reach the data folder, and nothing else.
    ::chmod(folder_.path().c_str(), 0755);
  }
  std::string Data() const { return folder_.path() + "/data"; }
  std::string Secret() const { return folder_.path() + "/secret"; }

  // A fresh data folder of the owner's, with or without a log.
  void MakeOwnersFolder(bool with_log) {
    std::filesystem::remove_all(Data());
    PutHostFolder(Data(), host_, with_log);
    GiveTo(Data(), kOwner);
  }
  // A file that root alone may change: root's, readable and writable by root
  // and root's group only, so that a run that kept root's groups could still
  // write it.
  void MakeSecret(const Bytes& bytes) {
    WriteFileBytes(Secret(), bytes);
    ASSERT_EQ(::chown(Secret().c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(Secret().c_str(), 0660), 0);
  }

  TemporaryFolder folder_;
  const HostData host_ = TwoCloaked();
};

TEST_F(RootOnAnotherUsersFolder, LinksPlantedByTheOwnerNeverReachRootsFiles) {
  const struct {
    const char* label;
    const char* name;
    bool hard_link;
    Bytes secret;
    int exit_status;
    std::string console_tail;
    const char* error_line;
    int posts;
  } cases[] = {
      {"twdata.dat", "twdata.dat", false, host_.players, 1, "Error: TWDATA.DAT not found.\n", "",
       0},
      {"twsmf.dat", "twsmf.dat", false, host_.messages, 1, "Error: TWSMF.DAT not found.\n", "", 0},
      {"ShipFile.dat", "ShipFile.dat", false, host_.ships, 1, "Error: SHIPFILE.DAT not found.\n",
       "", 0},
      // The log is found to refuse its line before the first message.
      {"twopeng.dat", "twopeng.dat", false, MarkedLog(), 5, "",
       "Runtime error 005 at 0004:0001.\r\n", 0},
      // Where the system lets a user link a file that the user may not
      // write (fs.protected_hardlinks=0); root makes the link here.
      {"twopeng.dat as a hard link", "twopeng.dat", true, MarkedLog(), 5, "",
       "Runtime error 005 at 0004:0001.\r\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MakeOwnersFolder(true);
    MakeSecret(c.secret);
    const std::string planted = Data() + "/" + c.name;
    std::filesystem::remove(planted);
    if (c.hard_link) {
      ASSERT_EQ(::link(Secret().c_str(), planted.c_str()), 0);
    } else {
      std::filesystem::create_symlink(Secret(), planted);
      ASSERT_EQ(::lchown(planted.c_str(), kOwner, kOwner), 0);
    }

    const ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {"0", Data()});
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(run.standard_output, c.error_line);
    if (!c.console_tail.empty()) {
      EXPECT_NE(run.standard_error.find(c.console_tail + "Cannot open " + planted +
                                        " for reading and writing: Permission denied.\n"),
                std::string::npos);
    }
    EXPECT_TRUE(ReadFileBytes(Secret()) == c.secret) << "root's file changed";
    const struct stat secret = StatOf(Secret());
    EXPECT_EQ(secret.st_uid, 0u);
    EXPECT_EQ(secret.st_mode & 07777, 0660u);
    const PassProgress progress = CheckStoppedPass(Data(), host_, true, false);
    EXPECT_EQ(progress.posts, c.posts);
    EXPECT_EQ(progress.records, 0);
  }
}

TEST_F(RootOnAnotherUsersFolder, APlainRunDoesItsWholeJobAndTheLogItCreatesIsTheOwners) {
  MakeOwnersFolder(false);
  // The log takes the message file's permission bits, whatever the umask of
  // the run: with 0222 it would otherwise be read-only.
  ASSERT_EQ(::chmod((Data() + "/twsmf.dat").c_str(), 0640), 0);
  const mode_t umask_before = ::umask(0222);
  const ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {"0", Data()});
  ::umask(umask_before);

  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.standard_output, "");
  const ExpectedPass expected = ExpectEveryCloakToFail(host_);
  EXPECT_TRUE(ReadFileBytes(Data() + "/twdata.dat") == expected.players);
  EXPECT_TRUE(ReadFileBytes(Data() + "/ShipFile.dat") == expected.ships);
  EXPECT_EQ(ReadFileBytes(Data() + "/twsmf.dat").size(),
            host_.messages.size() + expected.messages.size() * 186);
  EXPECT_EQ(LinesOf(ReadFileBytes(Data() + "/twopeng.dat")), expected.log_lines);
  const struct stat log = StatOf(Data() + "/twopeng.dat");
  EXPECT_EQ(log.st_uid, kOwner);
  EXPECT_EQ(log.st_gid, kOwner);
  EXPECT_EQ(log.st_mode & 07777, 0640u);
}

TEST_F(RootOnAnotherUsersFolder, ARootFolderThatOthersMayWriteIsRefusedBeforeAnyFileIsTouched) {
  const struct {
    const char* label;
    mode_t mode;
  } cases[] = {
      {"writable by its group", 0775},
      {"writable by everyone", 0757},
      {"writable by everyone, sticky", 01777},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(Data());
    PutHostFolder(Data(), host_, false);
    ASSERT_EQ(::chown(Data().c_str(), 0, kOwner), 0);
    ASSERT_EQ(::chmod(Data().c_str(), c.mode), 0);

    const ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {"0", Data()});
    EXPECT_EQ(run.exit_status, 201);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(LastLines(run.standard_error, 1),
              "Error: users other than root may write " + Data() +
                  "/; give the folder to the account that runs the game (chown), or take their "
                  "write permission away (chmod go-w).\n");
    const PassProgress progress = CheckStoppedPass(Data(), host_, false, false);
    EXPECT_EQ(progress.posts, 0);
    EXPECT_FALSE(std::filesystem::exists(Data() + "/twopeng.dat"));
  }
}

// Root without the capabilities to change its user and group (as in a
// container, or a service limited to fewer capabilities) cannot take the
// owner's identity, and must not go on as root, whatever part of the change
// it managed.
TEST_F(RootOnAnotherUsersFolder, AnIdentityThatCannotBeTakenEndsTheRunBeforeAnyFileIsTouched) {
  const struct {
    const char* bounding_set;
    const char* reason;
  } cases[] = {
      {"-setuid,-setgid", "setgroups: Operation not permitted"},
      // The groups and the group id change; the user id does not.
      {"-setuid", "setuid: Operation not permitted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bounding_set);
    MakeOwnersFolder(false);
    const ProgramRun run = RunProgram(
        "/usr/bin/setpriv",
        {std::string("--bounding-set=") + c.bounding_set, "--", GLIMRAX_PROGRAM, "0", Data()});
    EXPECT_EQ(run.exit_status, 200);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(LastLines(run.standard_error, 1),
              "Error: cannot act as the owner of " + Data() + "/ (uid 65534): " + c.reason +
                  "; run Glimrax as that user, or as root allowed to change its user and "
                  "group.\n");
    const PassProgress progress = CheckStoppedPass(Data(), host_, false, false);
    EXPECT_EQ(progress.posts, 0);
    EXPECT_FALSE(std::filesystem::exists(Data() + "/twopeng.dat"));
  }
}

// An owner with no entry in the user database (a folder copied from another
// machine, say) has no groups to look up: the run takes the folder's group,
// and that one only, root's own among those it drops.
TEST_F(RootOnAnotherUsersFolder, AnOwnerWithoutAnAccountGetsTheFoldersGroupOnly) {
  uid_t owner = 54321;
  while (::getpwuid(owner) != nullptr) ++owner;
  const gid_t group = 54320;
  const struct {
    const char* label;
    gid_t log_group;  // the log is root's, writable by its group only
    int exit_status;
    int lines;
  } cases[] = {
      {"a log of the folder's group", group, 0, 2},
      {"a log of root's group", 0, 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(Data());
    PutHostFolder(Data(), host_, true);
    for (const char* name : {"", "/twdata.dat", "/ShipFile.dat", "/twsmf.dat"}) {
      ASSERT_EQ(::chown((Data() + name).c_str(), owner, group), 0) << name;
    }
    const std::string log = Data() + "/twopeng.dat";
    ASSERT_EQ(::chown(log.c_str(), 0, c.log_group), 0);
    ASSERT_EQ(::chmod(log.c_str(), 0060), 0);

    const ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {"0", Data()});
    EXPECT_EQ(run.exit_status, c.exit_status) << run.standard_error;
    const PassProgress progress = CheckStoppedPass(Data(), host_, true, false);
    EXPECT_EQ(progress.lines, c.lines);
    EXPECT_EQ(progress.records, c.lines);
  }
}

// A link given as the data path is the operator's own: it is followed to the
// folder, and the folder's owner is the one the run acts as.
TEST_F(RootOnAnotherUsersFolder, ADataPathThatIsALinkIsFollowedToTheFolderItNames) {
  MakeOwnersFolder(false);
  const std::string link = folder_.path() + "/game";
  std::filesystem::create_directory_symlink(Data(), link);

  const ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {"0", link});
  EXPECT_EQ(run.exit_status, 0) << run.standard_error;
  const ExpectedPass expected = ExpectEveryCloakToFail(host_);
  EXPECT_TRUE(ReadFileBytes(Data() + "/twdata.dat") == expected.players);
  EXPECT_TRUE(ReadFileBytes(Data() + "/ShipFile.dat") == expected.ships);
  EXPECT_EQ(LinesOf(ReadFileBytes(Data() + "/twopeng.dat")), expected.log_lines);
  EXPECT_EQ(StatOf(Data() + "/twopeng.dat").st_uid, kOwner);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// The path to the data folder is taken one name at a time: where a folder
// or link of the owner's leads into a folder that is not the owner's (a
// backup root made of the game, say), the owner chose where root's run goes,
// and the run refuses before it opens anything there. A path that leaves
// root's folders only for the owner's is the owner's to arrange.
TEST_F(RootOnAnotherUsersFolder, AStepFromTheOwnersFolderOrLinkIntoAnothersIsRefused) {
  const std::string home = folder_.path() + "/home";
  const std::string backup = folder_.path() + "/backup";
  const auto owners_link = [&](const std::string& name, const std::string& target) {
    std::filesystem::create_symlink(target, home + "/" + name);
    ASSERT_EQ(::lchown((home + "/" + name).c_str(), kOwner, kOwner), 0);
  };
  const auto make_folders = [&] {
    std::filesystem::remove_all(home);
    std::filesystem::remove_all(backup);
    std::filesystem::create_directory(home);
    PutHostFolder(backup, host_, false);  // root's, as root made it
    PutHostFolder(home + "/roots-copy", host_, false);
    PutHostFolder(home + "/game", host_, false);
    GiveTo(home + "/game", kOwner);
    ASSERT_EQ(::chown(home.c_str(), kOwner, kOwner), 0);
    owners_link("data", backup);
    owners_link("up", "../backup");
    owners_link("own", "game");
  };
  const std::string refusal_end =
      ": uid 65534 could lead this run of root's into folders that are not its own; name the data "
      "folder by a path that leaves root's folders and links only for those of the data folder's "
      "owner.\n";
  const struct {
    const char* label;
    std::string path;
    std::string folder;  // that the path leads to
    int exit_status;
    std::string step;  // the refused step, as the line tells it
  } cases[] = {
      {"the owner's link to a folder of root's", home + "/data", backup, 201,
       home + "/data, a link of uid 65534's, into /, a folder of uid 0's"},
      {"the owner's link leading up out of its folder", home + "/up", backup, 201,
       home + ", a folder of uid 65534's, into " + folder_.path() + ", a folder of uid 0's"},
      {"a folder of root's in the owner's folder", home + "/roots-copy", home + "/roots-copy", 201,
       home + ", a folder of uid 65534's, into " + home + "/roots-copy, a folder of uid 0's"},
      {"the owner's link to a folder of the owner's", home + "/own", home + "/game", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    make_folders();
    const ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {"0", c.path});
    const bool has_log = std::filesystem::exists(c.folder + "/twopeng.dat");
    std::printf("[ figures  ] %s: status %d, %s\n", c.label, run.exit_status,
                has_log
                    ? ("a log of uid " + std::to_string(StatOf(c.folder + "/twopeng.dat").st_uid) +
                       "'s created there")
                          .c_str()
                    : "no log created there");
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(run.standard_output, "");
    if (c.exit_status == 0) {
      const ExpectedPass expected = ExpectEveryCloakToFail(host_);
      EXPECT_TRUE(ReadFileBytes(c.folder + "/twdata.dat") == expected.players);
      EXPECT_EQ(StatOf(c.folder + "/twopeng.dat").st_uid, kOwner);
      continue;
    }
    EXPECT_EQ(LastLines(run.standard_error, 1),
              "Error: the data path leads from " + c.step + refusal_end);
    const PassProgress progress = CheckStoppedPass(c.folder, host_, false, false);
    EXPECT_EQ(progress.posts, 0);
    EXPECT_EQ(progress.records, 0);
    EXPECT_FALSE(has_log);
  }
}

}  // namespace
}  // namespace glimrax::testing
