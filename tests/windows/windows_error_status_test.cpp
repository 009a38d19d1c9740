// The statuses and the words of Win32 error codes.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "gamefiles/io_failure.h"
#include "platform/windows/system_error.h"
#include "system/system_error.h"

namespace glimrax::testing {
namespace {

TEST(WindowsErrorStatus, Win32CodesGiveTheStatusesOfTheHostGamesPlatform) {
  const struct {
    int win32;
    int status;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, 2},
      {ERROR_PATH_NOT_FOUND, 3},
      {ERROR_TOO_MANY_OPEN_FILES, 4},
      {ERROR_ACCESS_DENIED, 5},
      {ERROR_SHARING_VIOLATION, 32},
      {ERROR_LOCK_VIOLATION, 33},
      {ERROR_HANDLE_DISK_FULL, 101},
      {ERROR_DISK_FULL, 101},
      {ERROR_FILE_TOO_LARGE, 101},
      {ERROR_WRITE_PROTECT, 150},
      {ERROR_NOT_READY, 152},
      {ERROR_GEN_FAILURE, 162},
      {ERROR_DIRECTORY, 3},
      {ERROR_INVALID_NAME, 3},
      {ERROR_FILENAME_EXCED_RANGE, 3},
      // Codes without a meaning of their own keep their number, unless it
      // is a status of the program's own.
      {ERROR_INVALID_PARAMETER, 87},
      {ERROR_INVALID_FUNCTION, 162},
      {75, 162},
      // ERROR_SAME_DRIVE, whose number is the status of a run that the
      // console's closing ends.
      {143, 162},
      {ERROR_NO_SYSTEM_RESOURCES, 1450},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.win32);
    EXPECT_EQ(CodeForSystemError(SystemErrorFromWin32(static_cast<std::uint32_t>(c.win32))),
              c.status);
  }
}

TEST(WindowsErrorStatus, ErrnoNumbersTakeTheTableOfEverySystem) {
  EXPECT_EQ(CodeForSystemError(EIO), 162);
  EXPECT_EQ(CodeForSystemError(ENOSPC), 101);
}

// A Win32 error that travels as an errno number keeps the system's words.
TEST(WindowsErrorStatus, TranslatedErrorsKeepTheSystemsWords) {
  const struct {
    int error;
    DWORD win32;
  } cases[] = {
      {ENOENT, ERROR_FILE_NOT_FOUND},
      {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
      {EEXIST, ERROR_FILE_EXISTS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(SystemErrorFromWin32(c.win32), c.error);
    EXPECT_EQ(SystemErrorText(c.error),
              SystemErrorText(kWin32ErrorMark | static_cast<int>(c.win32)));
  }
}

TEST(WindowsErrorStatus, TheWordsAreTheSystemsWithoutTheirStopOrLineEnd) {
  for (const int code : {ERROR_PATH_NOT_FOUND, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL}) {
    SCOPED_TRACE(code);
    const std::string words =
        SystemErrorText(SystemErrorFromWin32(static_cast<std::uint32_t>(code)));
    ASSERT_FALSE(words.empty());
    EXPECT_NE(words.back(), '.');
    EXPECT_EQ(words.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace glimrax::testing
