// The POSIX file system's own answers, on real folders: who owns a folder
// and whether others may write it, as the folder's owner and mode tell them.
#include "platform/posix/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "program_run.h"
#include "system_errors.h"

namespace glimrax::testing {
namespace {

// The write bits of the folder's group and of others count, whatever the
// sticky bit and the owner's own bits.
TEST(PosixFolderOwner, TellsThatOthersMayWriteFromTheGroupsAndOthersWriteBits) {
  const struct {
    mode_t mode;
    bool others_may_write;
  } cases[] = {
      {0755, false}, {0700, false}, {01755, false}, {0775, true},
      {0757, true},  {0770, true},  {0777, true},   {01777, true},
  };
  TemporaryFolder folder;
  const std::string path = folder.path() + "/game";
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  PosixFileSystem files;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    const FolderResult opened = files.OpenFolder(path);
    ASSERT_TRUE(opened.error.ok()) << opened.error;
    EXPECT_EQ(opened.others_may_write, c.others_may_write);
    EXPECT_TRUE(opened.owner.runner);
    EXPECT_EQ(opened.owner.superuser, ::geteuid() == 0);
    EXPECT_EQ(opened.owner.account.user, info.st_uid);
    EXPECT_EQ(opened.owner.account.group, info.st_gid);
    EXPECT_TRUE(files.CloseFolder(opened.folder).ok());
  }
}

// The root folder is the superuser's; a folder given to another user is
// that user's, with its group, and not the runner's. Giving a folder away
// needs root.
TEST(PosixFolderOwner, TellsTheSuperusersFolderFromAnotherUsers) {
  PosixFileSystem files;
  const FolderResult root_folder = files.OpenFolder("/");
  ASSERT_TRUE(root_folder.error.ok()) << root_folder.error;
  EXPECT_TRUE(root_folder.owner.superuser);
  EXPECT_EQ(root_folder.owner.runner, ::geteuid() == 0);
  EXPECT_FALSE(root_folder.owner.IsAnotherUser());
  EXPECT_TRUE(files.CloseFolder(root_folder.folder).ok());
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";

  TemporaryFolder folder;
  ASSERT_EQ(::chown(folder.path().c_str(), 65534, 65533), 0);
  const FolderResult given = files.OpenFolder(folder.path());
  ASSERT_TRUE(given.error.ok()) << given.error;
  EXPECT_FALSE(given.owner.superuser);
  EXPECT_FALSE(given.owner.runner);
  EXPECT_TRUE(given.owner.IsAnotherUser());
  EXPECT_EQ(given.owner.account.user, 65534u);
  EXPECT_EQ(given.owner.account.group, 65533u);
  EXPECT_TRUE(files.CloseFolder(given.folder).ok());
}

}  // namespace
}  // namespace glimrax::testing
