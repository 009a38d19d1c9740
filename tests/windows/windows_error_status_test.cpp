// The kinds, statuses and words of Win32 error codes.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "gamefiles/io_failure.h"
#include "platform/windows/system_error.h"
#include "system_errors.h"

namespace glimrax::testing {
namespace {

TEST(WindowsErrorStatus, Win32CodesGiveTheStatusesOfTheHostGamesPlatform) {
  const struct {
    int win32;
    ErrorKind kind;
    int status;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, ErrorKind::kNotFound, 2},
      {ERROR_PATH_NOT_FOUND, ErrorKind::kPathNotFound, 3},
      {ERROR_TOO_MANY_OPEN_FILES, ErrorKind::kTooManyOpenFiles, 4},
      {ERROR_ACCESS_DENIED, ErrorKind::kDenied, 5},
      {ERROR_SHARING_VIOLATION, ErrorKind::kSharingViolation, 32},
      {ERROR_LOCK_VIOLATION, ErrorKind::kLockViolation, 33},
      {ERROR_HANDLE_DISK_FULL, ErrorKind::kNoRoom, 101},
      {ERROR_DISK_FULL, ErrorKind::kNoRoom, 101},
      {ERROR_FILE_TOO_LARGE, ErrorKind::kNoRoom, 101},
      {ERROR_WRITE_PROTECT, ErrorKind::kWriteProtected, 150},
      {ERROR_NOT_READY, ErrorKind::kNotReady, 152},
      {ERROR_GEN_FAILURE, ErrorKind::kDeviceFailure, 162},
      {ERROR_DIRECTORY, ErrorKind::kNotAFolder, 3},
      {ERROR_INVALID_NAME, ErrorKind::kBadName, 3},
      {ERROR_FILENAME_EXCED_RANGE, ErrorKind::kBadName, 3},
      // The other failures of the disk device: 150 + the device's number.
      {ERROR_CRC, ErrorKind::kOther, 154},
      {ERROR_READ_FAULT, ErrorKind::kOther, 161},
      // Codes without a meaning of their own keep their number, unless it
      // is a status of the program's own.
      {ERROR_FILE_EXISTS, ErrorKind::kExists, 80},
      {ERROR_ALREADY_EXISTS, ErrorKind::kExists, 183},
      {ERROR_NOT_SUPPORTED, ErrorKind::kNotSupported, 50},
      {ERROR_INVALID_HANDLE, ErrorKind::kInvalidHandle, 6},
      {ERROR_INVALID_PARAMETER, ErrorKind::kOther, 87},
      {ERROR_INVALID_FUNCTION, ErrorKind::kNotSupported, 162},
      {75, ErrorKind::kOther, 162},
      // ERROR_SAME_DRIVE, whose number is the status of a run that the
      // console's closing ends.
      {143, ErrorKind::kOther, 162},
      {ERROR_NO_SYSTEM_RESOURCES, ErrorKind::kOther, 1450},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.win32);
    const SystemError error = WindowsError(static_cast<std::uint32_t>(c.win32));
    EXPECT_EQ(error.kind, c.kind);
    EXPECT_EQ(error.native, c.win32);
    EXPECT_EQ(CodeForSystemError(error), c.status);
  }
  EXPECT_TRUE(WindowsError(ERROR_SUCCESS).ok());
}

// The errors that the program's layers find themselves take the table of
// every system.
TEST(WindowsErrorStatus, TheErrorsOfKindsTakeTheTableOfEverySystem) {
  EXPECT_EQ(CodeForSystemError(SystemErrorOf(ErrorKind::kDeviceFailure)), 162);
  EXPECT_EQ(CodeForSystemError(SystemErrorOf(ErrorKind::kNoRoom)), 101);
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
