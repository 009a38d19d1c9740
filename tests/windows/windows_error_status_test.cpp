// The kinds, statuses and words of Win32 error codes.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "gamefiles/io_failure.h"
#include "platform/windows/system_error.h"
#include "run/run_outcome.h"
#include "system_errors.h"

namespace glimrax::testing {
namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers do not name.
constexpr int kDiskQuotaExceeded = 1295;

// The Win32 codes of the kinds that the host game's platform names, or that
// the program acts on, and their statuses.
constexpr struct {
  int win32;
  ErrorKind kind;
  int status;
} kNamedCodes[] = {
    {ERROR_FILE_NOT_FOUND, ErrorKind::kNotFound, 2},
    {ERROR_PATH_NOT_FOUND, ErrorKind::kPathNotFound, 3},
    {ERROR_TOO_MANY_OPEN_FILES, ErrorKind::kTooManyOpenFiles, 4},
    {ERROR_ACCESS_DENIED, ErrorKind::kDenied, 5},
    {ERROR_SHARING_VIOLATION, ErrorKind::kSharingViolation, 32},
    {ERROR_LOCK_VIOLATION, ErrorKind::kLockViolation, 33},
    {ERROR_FILE_EXISTS, ErrorKind::kExists, 80},
    // The two codes of a name that is taken are one condition, with the
    // words and the status of the first.
    {ERROR_ALREADY_EXISTS, ErrorKind::kExists, 80},
    {ERROR_HANDLE_DISK_FULL, ErrorKind::kNoRoom, 101},
    {ERROR_DISK_FULL, ErrorKind::kNoRoom, 101},
    {ERROR_FILE_TOO_LARGE, ErrorKind::kNoRoom, 101},
    {kDiskQuotaExceeded, ErrorKind::kNoRoom, 101},
    {ERROR_WRITE_PROTECT, ErrorKind::kWriteProtected, 150},
    {ERROR_NOT_READY, ErrorKind::kNotReady, 152},
    {ERROR_GEN_FAILURE, ErrorKind::kDeviceFailure, 162},
    {ERROR_DIRECTORY, ErrorKind::kNotAFolder, 3},
    {ERROR_INVALID_NAME, ErrorKind::kBadName, 3},
    {ERROR_FILENAME_EXCED_RANGE, ErrorKind::kBadName, 3},
};

int StatusOfWin32(std::uint32_t code) { return CodeForSystemError(WindowsError(code)); }

TEST(WindowsErrorStatus, Win32CodesGiveTheStatusesOfTheHostGamesPlatform) {
  for (const auto& named : kNamedCodes) {
    SCOPED_TRACE(named.win32);
    EXPECT_EQ(WindowsError(static_cast<std::uint32_t>(named.win32)).kind, named.kind);
    EXPECT_EQ(StatusOfWin32(static_cast<std::uint32_t>(named.win32)), named.status);
  }
  // Codes without a meaning there keep their number where it fits a status
  // and is none of the program's own; the others are the general failure.
  const struct {
    std::uint32_t win32;
    ErrorKind kind;
    int status;
  } others[] = {
      // The other failures of the disk device: 150 + the device's number.
      {ERROR_CRC, ErrorKind::kOther, 154},
      {ERROR_READ_FAULT, ErrorKind::kOther, 161},
      {ERROR_NOT_SUPPORTED, ErrorKind::kNotSupported, 50},
      {ERROR_INVALID_HANDLE, ErrorKind::kInvalidHandle, 6},
      {ERROR_INVALID_PARAMETER, ErrorKind::kOther, 87},
      {ERROR_INVALID_FUNCTION, ErrorKind::kNotSupported, 162},
      {75, ErrorKind::kOther, 162},
      // ERROR_SAME_DRIVE, whose number is the status of a run that the
      // console's closing ends.
      {ERROR_SAME_DRIVE, ErrorKind::kOther, 162},
      {ERROR_SUCCESS, ErrorKind::kNone, 162},
      {ERROR_USER_MAPPED_FILE, ErrorKind::kOther, 162},
      {ERROR_NO_SYSTEM_RESOURCES, ErrorKind::kOther, 162},
      {0xFFFF, ErrorKind::kOther, 162},
  };
  for (const auto& other : others) {
    SCOPED_TRACE(other.win32);
    EXPECT_EQ(WindowsError(other.win32).kind, other.kind);
    EXPECT_EQ(StatusOfWin32(other.win32), other.status);
  }
}

// Every code the system may give: a status that a script reads whole (a
// shell and Windows alike), three digits in the error line, and never one
// that means something else: one of the program's own, or a code of the
// host game's platform that the error is not.
TEST(WindowsErrorStatus, EveryWin32CodeGivesAThreeDigitStatusOfOneMeaning) {
  // Success, a refusal, the folder busy, a short read, an ending event
  // (128 + SIGTERM), the ends over the folder's owner, out of memory, and
  // the keyboard break.
  const std::set<int> own = {0, 1, 75, 100, 143, 200, 201, 202, 255};
  std::map<int, int> named;
  std::set<int> platform_codes;
  for (const auto& code : kNamedCodes) {
    named[code.win32] = code.status;
    platform_codes.insert(code.status);
  }
  for (int device = ERROR_WRITE_PROTECT; device <= ERROR_GEN_FAILURE; ++device) {
    named[device] = kWriteProtectedCode + device - ERROR_WRITE_PROTECT;
    platform_codes.insert(named[device]);
  }
  const std::size_t three_digits = std::string_view("Runtime error 000 at 0004:0006.\r\n").size();
  for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
    SCOPED_TRACE(code);
    const int status = StatusOfWin32(code);
    ASSERT_GE(status, 1);
    ASSERT_LE(status, 255);
    ASSERT_FALSE(own.contains(status));
    ASSERT_EQ(
        RuntimeErrorLine(IoFailure{status, HostFile::kEventLog, FileOperation::kTruncate}).size(),
        three_digits);
    if (const auto meaning = named.find(static_cast<int>(code)); meaning != named.end()) {
      ASSERT_EQ(status, meaning->second);
    } else if (status != kGeneralFailureCode) {
      ASSERT_EQ(status, static_cast<int>(code));
      ASSERT_FALSE(platform_codes.contains(status));
    }
  }
}

// The errors that the program's layers find themselves, as a test fails a
// call with them, give the platform's code of their condition, or the
// status of the Win32 code of their kind, never one of another meaning.
TEST(WindowsErrorStatus, TheErrorsOfKindsGiveNoStatusOfAWin32CodeOfAnotherMeaning) {
  const struct {
    ErrorKind kind;
    int status;
  } cases[] = {
      {ErrorKind::kDeviceFailure, 162},
      {ErrorKind::kNoRoom, 101},
      {ErrorKind::kExists, 80},
      {ErrorKind::kNotFound, 2},
      {ErrorKind::kTooManyOpenFiles, 4},
      {ErrorKind::kLoop, 3},
      // Another's lock (ERROR_LOCK_VIOLATION) has no status of its own: 33
      // is the lock violation of a read or a write.
      {ErrorKind::kWouldBlock, 162},
      {ErrorKind::kNoLocks, 50},
      {ErrorKind::kNotSupported, 50},
      {ErrorKind::kInvalidHandle, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(SystemErrorOf(c.kind).kind, c.kind);
    EXPECT_EQ(CodeForSystemError(SystemErrorOf(c.kind)), c.status);
  }
}

// An error of a kind is the Win32 code of that kind, with its words.
TEST(WindowsErrorStatus, TheErrorOfAKindKeepsTheSystemsWords) {
  const struct {
    ErrorKind kind;
    DWORD win32;
  } cases[] = {
      {ErrorKind::kNotFound, ERROR_FILE_NOT_FOUND},
      {ErrorKind::kTooManyOpenFiles, ERROR_TOO_MANY_OPEN_FILES},
      {ErrorKind::kExists, ERROR_FILE_EXISTS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(SystemErrorOf(c.kind), WindowsError(c.win32));
    EXPECT_EQ(SystemErrorText(SystemErrorOf(c.kind)), SystemErrorText(WindowsError(c.win32)));
  }
  for (int kind = static_cast<int>(ErrorKind::kNotFound);
       kind < static_cast<int>(ErrorKind::kOther); ++kind) {
    EXPECT_EQ(SystemErrorOf(static_cast<ErrorKind>(kind)).kind, static_cast<ErrorKind>(kind));
  }
}

// Where the status is not the Win32 code, the words name the code, so that
// the explanatory line keeps what the status does not.
TEST(WindowsErrorStatus, TheWordsNameTheWin32CodeThatTheStatusDoesNotCarry) {
  const struct {
    DWORD win32;
    const char* named;
  } cases[] = {
      {ERROR_USER_MAPPED_FILE, " (Win32 error 1224)"},
      {ERROR_DISK_FULL, " (Win32 error 112)"},
      {ERROR_NOT_READY, " (Win32 error 21)"},
      {ERROR_SHARING_VIOLATION, ""},
      {ERROR_FILE_NOT_FOUND, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.win32);
    const std::string words = SystemErrorText(WindowsError(c.win32));
    const std::string_view named(c.named);
    if (named.empty()) {
      EXPECT_EQ(words.find("Win32 error"), std::string::npos) << words;
    } else {
      EXPECT_TRUE(words.ends_with(named)) << words;
      EXPECT_GT(words.size(), named.size()) << words;
    }
  }
  // A code that the system has no words for is named alone.
  EXPECT_EQ(SystemErrorText(WindowsError(0xFFFF)), "Win32 error 65535");
}

TEST(WindowsErrorStatus, TheWordsAreTheSystemsWithoutTheirStopOrLineEnd) {
  for (const int code : {ERROR_PATH_NOT_FOUND, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL}) {
    SCOPED_TRACE(code);
    const std::string words = SystemErrorText(WindowsError(static_cast<std::uint32_t>(code)));
    ASSERT_FALSE(words.empty());
    EXPECT_NE(words.back(), '.');
    EXPECT_EQ(words.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace glimrax::testing
