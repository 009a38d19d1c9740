// The contract of system/file_system.h, held against every file system that
// the program runs on: the files in memory that the tests run on, the dry
// run's layer over them, the system's own (POSIX or Windows, whichever this
// build is) on a temporary folder, and the dry run's layer over that. The
// same cases run on each, so that the double cannot drift from the real
// ones. Every case names its files in a folder that the fixture makes: the
// files in memory open any path that names no file as a folder (a test sets
// what that folder is), so a folder that is not there is left to the
// system's own tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "gamefiles/dry_run_file_system.h"
#include "memory_file_system.h"
#include "program_run.h"
#include "system/start_up.h"
#include "system_errors.h"

namespace glimrax::testing {
namespace {

// The files in memory, in their folder "game".
class InMemory {
 public:
  static constexpr bool kLocksAsAsked = true;
  FileSystem& files() { return memory_; }
  // Where another program (a real run beside a dry one) opens the files.
  FileSystem& beside() { return memory_; }
  std::string Folder() const { return "game"; }
  void Put(const std::string& name, const Bytes& bytes) { memory_.Put("game/" + name, bytes); }
  void PutFolder(const std::string& name) { memory_.PutDirectory("game/" + name); }

 private:
  MemoryFileSystem memory_;
};

// The system's own file system, on a temporary folder.
class OnTheDisk {
 public:
  static constexpr bool kLocksAsAsked = true;
  FileSystem& files() { return *files_; }
  FileSystem& beside() { return *files_; }
  std::string Folder() const { return folder_.path(); }
  void Put(const std::string& name, const Bytes& bytes) {
    WriteFileBytes(folder_.path() + "/" + name, bytes);
  }
  void PutFolder(const std::string& name) {
    std::filesystem::create_directory(folder_.path() + "/" + name);
  }

 private:
  TemporaryFolder folder_;
  std::unique_ptr<FileSystem> files_ = MakeSystemParts().files;
};

// The dry run's layer over another place's files, which are what the layer
// meets beside it. Its lock is the real one, shared whatever kind is asked
// for: other dry runs go on beside it, a real run waits.
template <typename Under>
class DryRunOver {
 public:
  static constexpr bool kLocksAsAsked = false;
  FileSystem& files() { return dry_run_; }
  FileSystem& beside() { return under_.files(); }
  std::string Folder() const { return under_.Folder(); }
  void Put(const std::string& name, const Bytes& bytes) { under_.Put(name, bytes); }
  void PutFolder(const std::string& name) { under_.PutFolder(name); }

 private:
  Under under_;
  DryRunFileSystem dry_run_{under_.files()};
};

template <typename Place>
class FileSystemContract : public ::testing::Test {
 protected:
  void SetUp() override {
    const FolderResult opened = place_.files().OpenFolder(place_.Folder());
    ASSERT_TRUE(opened.error.ok()) << opened.error;
    folder_ = opened.folder;
    folder_identity_ = opened.identity;
  }
  void TearDown() override { EXPECT_TRUE(files().CloseFolder(folder_).ok()); }

  FileSystem& files() { return place_.files(); }

  // Opens `name`, which the case expects to be there.
  OpenResult Open(const std::string& name) {
    const OpenResult opened = files().OpenExisting(folder_, name);
    EXPECT_TRUE(opened.error.ok()) << name << ": " << opened.error;
    return opened;
  }

  Bytes ReadAll(FileHandle handle, std::size_t size) {
    Bytes bytes(size);
    const TransferResult read = files().ReadAt(handle, 0, bytes);
    EXPECT_TRUE(read.error.ok()) << read.error;
    bytes.resize(read.count);
    return bytes;
  }

  Place place_;
  FolderHandle folder_{};
  FileIdentity folder_identity_{};
};

using Places = ::testing::Types<InMemory, DryRunOver<InMemory>, OnTheDisk, DryRunOver<OnTheDisk>>;

class PlaceNames {
 public:
  template <typename Place>
  static std::string GetName(int) {
    if (std::is_same_v<Place, InMemory>) return "InMemory";
    if (std::is_same_v<Place, DryRunOver<InMemory>>) return "DryRunInMemory";
    if (std::is_same_v<Place, OnTheDisk>) return "OnTheDisk";
    return "DryRunOnTheDisk";
  }
};

TYPED_TEST_SUITE(FileSystemContract, Places, PlaceNames);

// A name that is not there, and one that is no plain file, fail their open
// with the kinds that the contract names; neither opens anything.
TYPED_TEST(FileSystemContract, AnOpenFailsWithTheKindOfWhatTheNameIs) {
  this->place_.PutFolder("sub");
  EXPECT_EQ(this->files().OpenExisting(this->folder_, "missing").error.kind, ErrorKind::kNotFound);
  EXPECT_EQ(this->files().OpenExisting(this->folder_, "sub").error.kind, ErrorKind::kDenied);
  EXPECT_EQ(this->files().FileAt(this->folder_, "missing").error.kind, ErrorKind::kNotFound);
}

// An open tells the file's size and which file it is: the same file by any
// open and by a look at its name, another file as another.
TYPED_TEST(FileSystemContract, AnOpenTellsTheSizeAndWhichFileItIs) {
  this->place_.Put("twdata.dat", Bytes(126, 7));
  this->place_.Put("twsmf.dat", Bytes(3, 1));
  const OpenResult first = this->Open("twdata.dat");
  const OpenResult again = this->Open("twdata.dat");
  const OpenResult other = this->Open("twsmf.dat");
  EXPECT_EQ(first.size, 126u);
  EXPECT_EQ(other.size, 3u);
  EXPECT_EQ(first.identity, again.identity);
  EXPECT_NE(first.identity, other.identity);
  const IdentityResult looked = this->files().FileAt(this->folder_, "twdata.dat");
  ASSERT_TRUE(looked.error.ok()) << looked.error;
  EXPECT_EQ(looked.identity, first.identity);
  for (const OpenResult& opened : {first, again, other}) {
    EXPECT_TRUE(this->files().Close(opened.handle).ok());
  }
}

// Reads and writes at offsets, whatever came before: a write past the end
// grows the file with zeros between, a read past the end moves what is
// there without an error, and a cut is what the size then tells.
TYPED_TEST(FileSystemContract, ReadsWritesAndCutsAtOffsets) {
  this->place_.Put("twsmf.dat", Bytes{1, 2, 3, 4, 5});
  const OpenResult opened = this->Open("twsmf.dat");
  const Bytes written{9, 8, 7};
  const TransferResult write = this->files().WriteAt(opened.handle, 7, written);
  EXPECT_TRUE(write.error.ok()) << write.error;
  EXPECT_EQ(write.count, 3u);
  EXPECT_EQ(this->files().Size(opened.handle).size, 10u);
  EXPECT_EQ(this->ReadAll(opened.handle, 10), (Bytes{1, 2, 3, 4, 5, 0, 0, 9, 8, 7}));
  Bytes tail(4);
  const TransferResult past = this->files().ReadAt(opened.handle, 8, tail);
  EXPECT_TRUE(past.error.ok()) << past.error;
  EXPECT_EQ(past.count, 2u);
  EXPECT_TRUE(this->files().Truncate(opened.handle, 4).ok());
  const SizeResult cut = this->files().Size(opened.handle);
  EXPECT_TRUE(cut.error.ok()) << cut.error;
  EXPECT_EQ(cut.size, 4u);
  EXPECT_EQ(this->ReadAll(opened.handle, 10), (Bytes{1, 2, 3, 4}));
  EXPECT_TRUE(this->files().Sync(opened.handle).ok());
  EXPECT_TRUE(this->files().Close(opened.handle).ok());
}

// A create never empties a file that is there: a taken name fails with
// kExists, in the check as in the create, and the file keeps its bytes. A
// free name is created empty, with the permissions asked for, and is there
// from then on.
TYPED_TEST(FileSystemContract, ACreateTakesOnlyAFreeName) {
  this->place_.Put("twsmf.dat", Bytes{1, 2, 3});
  const OpenResult existing = this->Open("twsmf.dat");
  EXPECT_EQ(this->files().MayCreate(this->folder_, "twsmf.dat").kind, ErrorKind::kExists);
  EXPECT_EQ(this->files().CreateNew(this->folder_, "twsmf.dat", existing.permissions).error.kind,
            ErrorKind::kExists);
  EXPECT_EQ(this->ReadAll(existing.handle, 3), (Bytes{1, 2, 3}));
  EXPECT_TRUE(this->files().MayCreate(this->folder_, "twopeng.dat").ok());
  const OpenResult created =
      this->files().CreateNew(this->folder_, "twopeng.dat", existing.permissions);
  ASSERT_TRUE(created.error.ok()) << created.error;
  EXPECT_EQ(created.size, 0u);
  EXPECT_EQ(created.permissions, existing.permissions);
  EXPECT_TRUE(this->files().SyncFolder(this->folder_).ok());
  const OpenResult reopened = this->Open("twopeng.dat");
  EXPECT_EQ(reopened.identity, created.identity);
  EXPECT_EQ(reopened.permissions, existing.permissions);
  EXPECT_EQ(this->files().MayCreate(this->folder_, "twopeng.dat").kind, ErrorKind::kExists);
  for (const OpenResult& opened : {existing, created, reopened}) {
    EXPECT_TRUE(this->files().Close(opened.handle).ok());
  }
}

// The lock of a file belongs to the open that took it: another holder's
// exclusive lock, here an open of the files beside (a real run beside a dry
// one, or another run), keeps this one out with kWouldBlock until that open
// closes; shared locks stand beside each other. Each open takes its lock
// once.
TYPED_TEST(FileSystemContract, ALockHeldByAnotherOpenExcludesOneThatItMust) {
  this->place_.Put("twdata.dat", Bytes(126, 0));
  FileSystem& beside = this->place_.beside();
  const FolderResult other_folder = beside.OpenFolder(this->place_.Folder());
  ASSERT_TRUE(other_folder.error.ok()) << other_folder.error;
  for (const LockKind held : {LockKind::kExclusive, LockKind::kShared}) {
    SCOPED_TRACE(held == LockKind::kExclusive ? "held exclusive" : "held shared");
    const OpenResult holder = beside.OpenExisting(other_folder.folder, "twdata.dat");
    ASSERT_TRUE(holder.error.ok()) << holder.error;
    ASSERT_TRUE(beside.TryLock(holder.handle, held).ok());
    const OpenResult shared = this->Open("twdata.dat");
    const OpenResult exclusive = this->Open("twdata.dat");
    const SystemError shared_lock = this->files().TryLock(shared.handle, LockKind::kShared);
    const SystemError exclusive_lock =
        this->files().TryLock(exclusive.handle, LockKind::kExclusive);
    if (held == LockKind::kExclusive) {
      EXPECT_EQ(shared_lock.kind, ErrorKind::kWouldBlock);
    } else {
      EXPECT_TRUE(shared_lock.ok()) << shared_lock;
    }
    if (held == LockKind::kExclusive || TypeParam::kLocksAsAsked) {
      EXPECT_EQ(exclusive_lock.kind, ErrorKind::kWouldBlock);
    } else {
      EXPECT_TRUE(exclusive_lock.ok()) << exclusive_lock;
    }
    EXPECT_TRUE(beside.Close(holder.handle).ok());
    EXPECT_TRUE(this->files().Close(shared.handle).ok());
    if (!exclusive_lock.ok()) {
      EXPECT_TRUE(this->files().TryLock(exclusive.handle, LockKind::kExclusive).ok());
    }
    EXPECT_TRUE(this->files().Close(exclusive.handle).ok());
  }
  EXPECT_TRUE(beside.CloseFolder(other_folder.folder).ok());
}

// A listing gives the names that are wanted, without "." and "..".
TYPED_TEST(FileSystemContract, AListingGivesTheWantedNames) {
  this->place_.Put("twdata.dat", {});
  this->place_.Put("TWSMF.DAT", {});
  this->place_.Put("other.txt", {});
  ListResult listed = this->files().ListDirectory(this->folder_, [](std::string_view name) {
    return name.ends_with(".dat") || name.ends_with(".DAT") || name[0] == '.';
  });
  ASSERT_TRUE(listed.error.ok()) << listed.error;
  std::sort(listed.names.begin(), listed.names.end());
  EXPECT_EQ(listed.names, (std::vector<std::string>{"TWSMF.DAT", "twdata.dat"}));
}

// The folder is known by its path as by its open, a file is no folder, and
// a folder once closed, or a file, holds no longer: a handle that the file
// system no longer gives fails with kInvalidHandle.
TYPED_TEST(FileSystemContract, AFolderIsKnownByItsPathAndAClosedHandleIsNone) {
  this->place_.Put("twdata.dat", Bytes(10, 0));
  const IdentityResult named = this->files().FolderAt(this->place_.Folder());
  ASSERT_TRUE(named.error.ok()) << named.error;
  EXPECT_EQ(named.identity, this->folder_identity_);
  EXPECT_EQ(this->files().OpenFolder(this->place_.Folder() + "/twdata.dat").error.kind,
            ErrorKind::kNotAFolder);
  const OpenResult opened = this->Open("twdata.dat");
  EXPECT_TRUE(this->files().Close(opened.handle).ok());
  EXPECT_EQ(this->files().Close(opened.handle).kind, ErrorKind::kInvalidHandle);
  Bytes buffer(4);
  EXPECT_EQ(this->files().ReadAt(opened.handle, 0, buffer).error.kind, ErrorKind::kInvalidHandle);
  const FolderResult closed = this->files().OpenFolder(this->place_.Folder());
  ASSERT_TRUE(closed.error.ok()) << closed.error;
  EXPECT_TRUE(this->files().CloseFolder(closed.folder).ok());
  EXPECT_EQ(this->files().OpenExisting(closed.folder, "twdata.dat").error.kind,
            ErrorKind::kInvalidHandle);
}

}  // namespace
}  // namespace glimrax::testing
