// The POSIX file system's own answers, on real folders: who owns a folder
// and whether others may write it, as the folder's owner and mode tell them;
// the check of a create against the create; the syncs of a file and of a
// folder.
#include "platform/posix/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "opened_folder.h"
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

// The check of a create on disk answers as the create then does, and leaves
// no entry behind. A folder of mode 0555 stops a user but not root, and the
// check must follow the create in both.
TEST(PosixMayCreate, AnswersAsTheCreateWould) {
  TemporaryFolder folder;
  const std::string base = folder.path();
  ASSERT_EQ(::mkdir((base + "/locked").c_str(), 0555), 0);
  ASSERT_EQ(::mkdir((base + "/removed").c_str(), 0755), 0);
  WriteFileBytes(base + "/file", {1});
  ASSERT_EQ(::symlink((base + "/nowhere").c_str(), (base + "/dangling").c_str()), 0);
  PosixFileSystem files;
  const FolderHandle top = FolderOf(files, base);
  const FolderHandle locked = FolderOf(files, base + "/locked");
  // Removed while it is open: nothing can be made in it any more.
  const FolderHandle removed = FolderOf(files, base + "/removed");
  ASSERT_EQ(::rmdir((base + "/removed").c_str()), 0);
  const struct {
    FolderHandle folder;
    std::string folder_path;
    std::string name;
    std::optional<ErrorKind> error;  // none: as the create decides for this user
  } cases[] = {
      {top, base, "new", ErrorKind::kNone},
      {top, base, "file", ErrorKind::kExists},
      {top, base, "dangling", ErrorKind::kExists},
      {removed, base + "/removed", "new", ErrorKind::kNotFound},
      {locked, base + "/locked", "new", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string path = c.folder_path + "/" + c.name;
    const SystemError checked = files.MayCreate(c.folder, c.name);
    struct stat info {};
    const bool left_alone = ::lstat(path.c_str(), &info) == 0;
    if (c.error) {
      EXPECT_EQ(checked.kind, *c.error) << path;
    }
    const OpenResult created = files.CreateNew(c.folder, c.name, FilePermissions{0644});
    EXPECT_EQ(checked, created.error) << path;
    if (created.error.ok()) {
      EXPECT_FALSE(left_alone) << path;
      EXPECT_TRUE(files.Close(created.handle).ok());
      ::unlink(path.c_str());
    }
  }
  for (const FolderHandle open : {top, locked, removed}) EXPECT_TRUE(files.CloseFolder(open).ok());
}

// A sync on disk: a file's by its descriptor, a folder's through an open of
// its own (the folder's descriptor is O_PATH, which no sync takes), and the
// system's error for a descriptor that is not open.
TEST(PosixSync, SyncsAFileAndTheFolderItIsIn) {
  TemporaryFolder folder;
  WriteFileBytes(folder.path() + "/twsmf.dat", {1, 2, 3});
  PosixFileSystem files;
  const FolderHandle top = FolderOf(files, folder.path());
  const OpenResult opened = files.OpenExisting(top, "twsmf.dat");
  ASSERT_TRUE(opened.error.ok());
  EXPECT_EQ(files.WriteAt(opened.handle, 3, std::vector<std::uint8_t>{4}).count, 1u);
  EXPECT_TRUE(files.Sync(opened.handle).ok());
  EXPECT_TRUE(files.SyncFolder(top).ok());
  EXPECT_TRUE(files.Close(opened.handle).ok());
  EXPECT_EQ(files.Sync(opened.handle).kind, ErrorKind::kInvalidHandle);
  EXPECT_TRUE(files.CloseFolder(top).ok());
}

}  // namespace
}  // namespace glimrax::testing
