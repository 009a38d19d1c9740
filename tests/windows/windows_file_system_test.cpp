// The Windows file system on real files under a fresh temporary folder:
// binary reads and writes at offsets, the end of file set by handle, syncs, the
// identity of a file whatever name reached it (the log that a run writes
// to follows it when the host game renames the log away), sharing with every other
// opener, the lock one byte past any end, listing in UTF-8, and the Win32
// errors of the usual failures.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "folder_security.h"
#include "gamefiles/event_log.h"
#include "gamefiles/io_failure.h"
#include "memory_file_system.h"
#include "platform/windows/file_system.h"
#include "platform/windows/system_error.h"
#include "platform/windows/utf16.h"
#include "recording_screen.h"

namespace glimrax::testing {
namespace {

class WindowsFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    folder_ = std::filesystem::temp_directory_path() /
              ("glimrax-" + std::to_string(::GetCurrentProcessId()) + "-" + test);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    const FolderResult opened = files_.OpenFolder(Folder());
    ASSERT_TRUE(opened.error.ok());
    game_ = opened.folder;
  }
  void TearDown() override {
    EXPECT_TRUE(files_.CloseFolder(game_).ok());
    std::filesystem::remove_all(folder_);
  }

  std::string Folder() const { return Utf8FromWide(folder_.wstring()); }

  FileHandle Create(const std::string& name, std::string_view contents = {}) {
    const OpenResult created = files_.CreateNew(game_, name, FilePermissions{0644});
    EXPECT_TRUE(created.error.ok());
    const TransferResult put = files_.WriteAt(created.handle, 0, BytesOf(contents));
    EXPECT_TRUE(put.error.ok());
    return created.handle;
  }

  std::filesystem::path folder_;
  WindowsFileSystem files_;
  FolderHandle game_;
};

TEST_F(WindowsFileSystemTest, ReadsAndWritesAtOffsetsInBinary) {
  // 0x1A ends a text-mode read, and LF alone becomes CR LF in text mode: a
  // log with both stays byte for byte what the run wrote.
  const std::string log = "line one\nline two\x1A\nend\n";
  const FileHandle file = Create("twopeng.dat", log);
  const TransferResult patched = files_.WriteAt(file, 5, BytesOf("ONE"));
  EXPECT_EQ(patched.count, 3u);
  std::vector<std::uint8_t> whole(64);
  const TransferResult read = files_.ReadAt(file, 0, whole);
  EXPECT_TRUE(read.error.ok());
  whole.resize(read.count);
  EXPECT_EQ(std::string(whole.begin(), whole.end()), "line ONE\nline two\x1A\nend\n");
  std::vector<std::uint8_t> tail(4);
  EXPECT_EQ(files_.ReadAt(file, 17, tail).count, 4u);
  EXPECT_EQ(std::string(tail.begin(), tail.end()), "\x1A\nen");
  // Past the end a read moves nothing and fails not.
  const TransferResult past = files_.ReadAt(file, 1000, tail);
  EXPECT_EQ(past.count, 0u);
  EXPECT_TRUE(past.error.ok());
  EXPECT_TRUE(files_.Close(file).ok());
  EXPECT_EQ(std::filesystem::file_size(folder_ / "twopeng.dat"), log.size());
}

TEST_F(WindowsFileSystemTest, SetsTheEndOfFileByHandle) {
  const FileHandle file = Create("twsmf.dat", std::string(100, 'm'));
  EXPECT_TRUE(files_.Truncate(file, 40).ok());
  EXPECT_EQ(files_.Size(file).size, 40u);
  // A write after the cut lands where it is asked, not at an old position.
  EXPECT_EQ(files_.WriteAt(file, 40, BytesOf("tail")).count, 4u);
  EXPECT_EQ(files_.Size(file).size, 44u);
  EXPECT_TRUE(files_.Close(file).ok());
}

// A sync is FlushFileBuffers on the handle; a handle that cannot be flushed
// gives its Win32 code. Windows has no sync of a folder, and gives none.
TEST_F(WindowsFileSystemTest, SyncsAFileByItsHandle) {
  const FileHandle file = Create("twsmf.dat", "record");
  EXPECT_TRUE(files_.Sync(file).ok());
  EXPECT_TRUE(files_.SyncFolder(game_).ok());
  EXPECT_TRUE(files_.Close(file).ok());
  EXPECT_EQ(files_.Sync(file), WindowsError(ERROR_INVALID_HANDLE));
}

TEST_F(WindowsFileSystemTest, AnOpenGivesTheSizePermissionsAndIdentity) {
  EXPECT_TRUE(files_.Close(Create("twdata.dat", "12345")).ok());
  EXPECT_TRUE(files_.Close(Create("ShipFile.dat", "1")).ok());
  const OpenResult data = files_.OpenExisting(game_, "twdata.dat");
  ASSERT_TRUE(data.error.ok());
  EXPECT_EQ(data.size, 5u);
  EXPECT_EQ(data.permissions, FilePermissions{});
  // The same file by another name (its letters in another case, in the
  // folder opened by another path), and another file.
  const FolderResult again = files_.OpenFolder(Folder() + "/");
  ASSERT_TRUE(again.error.ok());
  const OpenResult same = files_.OpenExisting(again.folder, "TWDATA.DAT");
  ASSERT_TRUE(same.error.ok());
  EXPECT_EQ(same.identity, data.identity);
  const OpenResult ships = files_.OpenExisting(game_, "ShipFile.dat");
  ASSERT_TRUE(ships.error.ok());
  EXPECT_NE(ships.identity, data.identity);
  for (const FileHandle handle : {data.handle, same.handle, ships.handle}) {
    EXPECT_TRUE(files_.Close(handle).ok());
  }
  EXPECT_TRUE(files_.CloseFolder(again.folder).ok());
}

// The look with which a run that holds the lock checks its names: a name
// reaches the file that is open until a script renames that file away and a
// fresh copy into its place (Windows renames no file over one that is open),
// and the data path reaches the folder that is open.
TEST_F(WindowsFileSystemTest, ALookAtANameGivesTheIdentityOfWhatItReachesNow) {
  EXPECT_TRUE(files_.Close(Create("twdata.dat", "old")).ok());
  EXPECT_TRUE(files_.Close(Create("twdata.new", "new")).ok());
  const OpenResult old_file = files_.OpenExisting(game_, "twdata.dat");
  ASSERT_TRUE(old_file.error.ok());
  const IdentityResult before = files_.FileAt(game_, "twdata.dat");
  EXPECT_TRUE(before.error.ok());
  EXPECT_EQ(before.identity, old_file.identity);

  EXPECT_NE(::MoveFileW((folder_ / "twdata.dat").c_str(), (folder_ / "twdata.old").c_str()), 0);
  EXPECT_NE(::MoveFileW((folder_ / "twdata.new").c_str(), (folder_ / "twdata.dat").c_str()), 0);
  const IdentityResult after = files_.FileAt(game_, "twdata.dat");
  EXPECT_TRUE(after.error.ok());
  EXPECT_NE(after.identity, old_file.identity);
  const OpenResult new_file = files_.OpenExisting(game_, "twdata.dat");
  ASSERT_TRUE(new_file.error.ok());
  EXPECT_EQ(after.identity, new_file.identity);
  EXPECT_EQ(files_.FileAt(game_, "twdata.new").error.kind, ErrorKind::kNotFound);
  EXPECT_TRUE(files_.Close(old_file.handle).ok());
  EXPECT_TRUE(files_.Close(new_file.handle).ok());

  const FolderResult opened = files_.OpenFolder(Folder());
  ASSERT_TRUE(opened.error.ok());
  for (const std::string& path : {Folder(), Folder() + "\\", Folder() + "/"}) {
    const IdentityResult folder = files_.FolderAt(path);
    EXPECT_TRUE(folder.error.ok()) << path;
    EXPECT_EQ(folder.identity, opened.identity) << path;
  }
  EXPECT_FALSE(files_.FolderAt(Folder() + "\\gone").error.ok());
  EXPECT_TRUE(files_.CloseFolder(opened.folder).ok());
}

// Windows keeps who may write a file in one attribute, whether it is
// read-only: a file created with it is read-only and shows it, one created
// without it shows none, whatever other attributes were asked for.
TEST_F(WindowsFileSystemTest, AReadOnlyFileShowsItsReadOnlyAttribute) {
  constexpr std::uint32_t kReadOnly = FILE_ATTRIBUTE_READONLY;
  const struct {
    std::uint32_t asked;
    std::uint32_t shown;
    bool read_only;
  } cases[] = {{kReadOnly, kReadOnly, true},
               {kReadOnly | FILE_ATTRIBUTE_HIDDEN, kReadOnly, true},
               {0, 0, false},
               {FILE_ATTRIBUTE_HIDDEN, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    const std::filesystem::path path = folder_ / L"twopeng.dat";
    const OpenResult created = files_.CreateNew(game_, "twopeng.dat", FilePermissions{c.asked});
    ASSERT_TRUE(created.error.ok());
    EXPECT_EQ(created.permissions, FilePermissions{c.shown});
    // The handle that made it may still write it.
    EXPECT_EQ(files_.WriteAt(created.handle, 0, BytesOf("x")).count, 1u);
    EXPECT_TRUE(files_.Close(created.handle).ok());
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    EXPECT_EQ((attributes & FILE_ATTRIBUTE_READONLY) != 0, c.read_only);
    // Every later open shows the same bits. Windows refuses to open a
    // read-only file for writing; wine run by root opens it all the same.
    const OpenResult reopened = files_.OpenExisting(game_, "twopeng.dat");
    if (reopened.error.ok()) {
      EXPECT_EQ(reopened.permissions, FilePermissions{c.shown});
      EXPECT_TRUE(files_.Close(reopened.handle).ok());
    } else {
      EXPECT_TRUE(c.read_only);
      EXPECT_EQ(reopened.error, WindowsError(ERROR_ACCESS_DENIED));
    }
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::filesystem::remove(path);
  }
}

// The host game renames its log away between two lines of a run and starts
// a new one: the new file is another one by its identity, so the run's next
// line goes into its text, and the old one keeps the run's first.
TEST_F(WindowsFileSystemTest, ALogRenamedAwayAndStartedAnewGetsTheNextLineInItsText) {
  const std::string old_log = std::string(198, 'o') + "\r\n";
  EXPECT_TRUE(files_.Close(Create("twopeng.dat", old_log)).ok());
  RecordedConsole console;
  LogRun run{FilePermissions{}};
  ASSERT_TRUE(LogEvent(files_, console.console, game_, "twopeng.dat", "first", run).ok());
  ASSERT_NE(::MoveFileW((folder_ / L"twopeng.dat").c_str(), (folder_ / L"twopeng.1").c_str()), 0);
  EXPECT_TRUE(files_.Close(Create("twopeng.dat", "New log\r\n\x1a")).ok());
  ASSERT_TRUE(LogEvent(files_, console.console, game_, "twopeng.dat", "second", run).ok());
  const auto contents = [this](const wchar_t* name) {
    std::vector<std::uint8_t> bytes(512);
    const OpenResult opened = files_.OpenExisting(game_, Utf8FromWide(name));
    EXPECT_TRUE(opened.error.ok());
    bytes.resize(files_.ReadAt(opened.handle, 0, bytes).count);
    EXPECT_TRUE(files_.Close(opened.handle).ok());
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(contents(L"twopeng.1"), old_log + "first\r\n");
  EXPECT_EQ(contents(L"twopeng.dat"), "New log\r\nsecond\r\n");
}

TEST_F(WindowsFileSystemTest, EveryOtherOpenerMayReadWriteAndDeleteMeanwhile) {
  const FileHandle file = Create("twdata.dat", "record");
  HANDLE other = ::CreateFileW((folder_ / L"twdata.dat").c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(other, INVALID_HANDLE_VALUE);
  ::CloseHandle(other);
  EXPECT_TRUE(files_.Close(file).ok());
}

TEST_F(WindowsFileSystemTest, AFileHeldWithoutSharingIsASharingViolation) {
  EXPECT_TRUE(files_.Close(Create("twdata.dat", "record")).ok());
  HANDLE holder = ::CreateFileW((folder_ / L"twdata.dat").c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const OpenResult refused = files_.OpenExisting(game_, "twdata.dat");
  EXPECT_EQ(refused.error, WindowsError(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(CodeForSystemError(refused.error), 32);
  ::CloseHandle(holder);
}

TEST_F(WindowsFileSystemTest, TheLockRefusesOnlyAnotherLock) {
  const FileHandle first = Create("twdata.dat", std::string(4000, 'r'));
  const OpenResult second = files_.OpenExisting(game_, "twdata.dat");
  ASSERT_TRUE(second.error.ok());
  EXPECT_TRUE(files_.TryLock(first, LockKind::kExclusive).ok());
  EXPECT_EQ(files_.TryLock(second.handle, LockKind::kShared).kind, ErrorKind::kWouldBlock);
  // The records stay free to read and write through any other handle.
  std::vector<std::uint8_t> record(100);
  EXPECT_EQ(files_.ReadAt(second.handle, 3000, record).count, 100u);
  EXPECT_EQ(files_.WriteAt(second.handle, 3900, record).count, 100u);
  // The lock goes with the handle that took it.
  EXPECT_TRUE(files_.Close(first).ok());
  EXPECT_TRUE(files_.TryLock(second.handle, LockKind::kExclusive).ok());
  EXPECT_TRUE(files_.Close(second.handle).ok());
}

TEST_F(WindowsFileSystemTest, SharedLocksGoSideBySideAndKeepAnExclusiveOneOut) {
  const FileHandle first = Create("twdata.dat", "r");
  const OpenResult second = files_.OpenExisting(game_, "twdata.dat");
  const OpenResult third = files_.OpenExisting(game_, "twdata.dat");
  ASSERT_TRUE(second.error.ok());
  ASSERT_TRUE(third.error.ok());
  EXPECT_TRUE(files_.TryLock(first, LockKind::kShared).ok());
  EXPECT_TRUE(files_.TryLock(second.handle, LockKind::kShared).ok());
  EXPECT_EQ(files_.TryLock(third.handle, LockKind::kExclusive).kind, ErrorKind::kWouldBlock);
  for (const FileHandle handle : {first, second.handle, third.handle}) {
    EXPECT_TRUE(files_.Close(handle).ok());
  }
}

TEST_F(WindowsFileSystemTest, ListsTheFolderInUtf8) {
  for (const char* name : {"twdata.dat", "SHIPFILE.DAT",
                           "\xC3\x9C"
                           "ber.txt"}) {
    EXPECT_TRUE(files_.Close(Create(name)).ok());
  }
  std::filesystem::create_directory(folder_ / "sub");
  for (const std::string& path : {Folder(), Folder() + "\\", Folder() + "/"}) {
    SCOPED_TRACE(path);
    const FolderResult opened = files_.OpenFolder(path);
    ASSERT_TRUE(opened.error.ok());
    ListResult listed =
        files_.ListDirectory(opened.folder, [](std::string_view name) { return name != "sub"; });
    EXPECT_TRUE(files_.CloseFolder(opened.folder).ok());
    EXPECT_TRUE(listed.error.ok());
    std::sort(listed.names.begin(), listed.names.end());
    EXPECT_EQ(listed.names, (std::vector<std::string>{"SHIPFILE.DAT", "twdata.dat",
                                                      "\xC3\x9C"
                                                      "ber.txt"}));
  }
}

TEST_F(WindowsFileSystemTest, TheUsualFailuresGiveTheirWin32Codes) {
  EXPECT_TRUE(files_.Close(Create("twdata.dat")).ok());
  const SystemError path_not_found = WindowsError(ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(files_.OpenExisting(game_, "ShipFile.dat").error.kind, ErrorKind::kNotFound);
  EXPECT_EQ(files_.CreateNew(game_, "twdata.dat", FilePermissions{0644}).error.kind,
            ErrorKind::kExists);
  EXPECT_EQ(files_.MayCreate(game_, "twdata.dat").kind, ErrorKind::kExists);
  EXPECT_TRUE(files_.MayCreate(game_, "twopeng.dat").ok());
  EXPECT_EQ(files_.OpenFolder(Folder() + "\\gone").error.kind, ErrorKind::kNotFound);
  EXPECT_EQ(files_.OpenFolder(Folder() + "\\gone\\deeper").error, path_not_found);
  // A folder is no file to open, and a file no folder to run in.
  std::filesystem::create_directory(folder_ / "sub");
  EXPECT_EQ(files_.OpenExisting(game_, "sub").error, WindowsError(ERROR_ACCESS_DENIED));
  EXPECT_EQ(CodeForSystemError(files_.OpenFolder(Folder() + "\\twdata.dat").error), 3);
  // A folder once closed is no folder any more.
  const FolderResult closed = files_.OpenFolder(Folder());
  EXPECT_TRUE(files_.CloseFolder(closed.folder).ok());
  EXPECT_FALSE(files_.OpenExisting(closed.folder, "twdata.dat").error.ok());
}

// Who owns the folder and who else may write it come from the folder's
// security: its owner's account against the running user's, and the
// rights its access list grants anyone else.
TEST_F(WindowsFileSystemTest, TheFolderIsOpenToOthersWhenItsAccessListLetsAnyoneElseWrite) {
  const std::filesystem::path shared = folder_ / "shared";
  std::filesystem::create_directory(shared);
  const FolderResult own = files_.OpenFolder(Utf8FromWide(shared.wstring()));
  ASSERT_TRUE(own.error.ok());
  EXPECT_FALSE(own.others_may_write);
  EXPECT_TRUE(own.owner.runner);
  EXPECT_TRUE(files_.CloseFolder(own.folder).ok());
  ASSERT_TRUE(LetEveryoneAddFiles(shared));
  const FolderResult opened = files_.OpenFolder(Utf8FromWide(shared.wstring()));
  ASSERT_TRUE(opened.error.ok());
  EXPECT_TRUE(opened.others_may_write);
  EXPECT_TRUE(opened.owner.runner);
  EXPECT_TRUE(files_.CloseFolder(opened.folder).ok());
}

// MayCreate answers as the create would: no for a folder whose security
// refuses new files to the run, whatever else may open the folder; yes for
// a folder that another handle holds without sharing writes to it, which
// adding a file to it does not need.
TEST_F(WindowsFileSystemTest, MayCreateAnswersAsTheCreateWould) {
  const std::filesystem::path refusing = folder_ / "refusing";
  const std::filesystem::path held = folder_ / "held";
  std::filesystem::create_directory(refusing);
  std::filesystem::create_directory(held);
  ASSERT_TRUE(DenyAddingFiles(refusing));
  HANDLE holder = ::CreateFileW(held.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const struct {
    std::filesystem::path folder;
    SystemError may_create;
  } cases[] = {
      {refusing, WindowsError(ERROR_ACCESS_DENIED)},
      {held, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.string());
    const FolderResult opened = files_.OpenFolder(Utf8FromWide(c.folder.wstring()));
    ASSERT_TRUE(opened.error.ok());
    EXPECT_EQ(files_.MayCreate(opened.folder, "twopeng.dat"), c.may_create);
    EXPECT_TRUE(files_.CloseFolder(opened.folder).ok());
  }
  const FolderResult opened = files_.OpenFolder(Utf8FromWide(held.wstring()));
  const OpenResult created = files_.CreateNew(opened.folder, "twopeng.dat", FilePermissions{});
  EXPECT_TRUE(created.error.ok());
  EXPECT_TRUE(files_.Close(created.handle).ok());
  EXPECT_TRUE(files_.CloseFolder(opened.folder).ok());
  ::CloseHandle(holder);
}

TEST_F(WindowsFileSystemTest, TheFolderIsHeldOpenAgainstRenamingWhileTheRunLasts) {
  const std::filesystem::path game = folder_ / "game";
  const std::filesystem::path moved = folder_ / "moved";
  std::filesystem::create_directory(game);
  {
    WindowsFileSystem run_files;
    const FolderResult examined = run_files.OpenFolder(Utf8FromWide(game.wstring()));
    EXPECT_TRUE(examined.error.ok());
    EXPECT_FALSE(examined.others_may_write);
    EXPECT_TRUE(examined.owner.runner);
    EXPECT_FALSE(examined.owner.IsAnotherUser());
    EXPECT_EQ(::MoveFileW(game.c_str(), moved.c_str()), 0);
  }
  EXPECT_NE(::MoveFileW(game.c_str(), moved.c_str()), 0);
}

}  // namespace
}  // namespace glimrax::testing
