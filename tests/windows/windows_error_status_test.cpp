// The statuses and the words of Win32 error codes.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "gamefiles/io_failure.h"
#include "gamefiles/system_error.h"
#include "platform/windows/win32_error.h"
#include "run/run_outcome.h"

namespace glimrax::testing {
namespace {

// The Win32 codes that the host game's platform names, or that the program
// acts on by their errno number, and their statuses.
constexpr struct {
  int win32;
  int status;
} kNamedCodes[] = {
    {ERROR_FILE_NOT_FOUND, 2},  {ERROR_PATH_NOT_FOUND, 3},     {ERROR_TOO_MANY_OPEN_FILES, 4},
    {ERROR_ACCESS_DENIED, 5},   {ERROR_SHARING_VIOLATION, 32}, {ERROR_LOCK_VIOLATION, 33},
    {ERROR_FILE_EXISTS, 80},    {ERROR_ALREADY_EXISTS, 80},    {ERROR_HANDLE_DISK_FULL, 101},
    {ERROR_DISK_FULL, 101},     {ERROR_FILE_TOO_LARGE, 101},   {kWin32DiskQuotaExceeded, 101},
    {ERROR_WRITE_PROTECT, 150}, {ERROR_NOT_READY, 152},        {ERROR_GEN_FAILURE, 162},
    {ERROR_DIRECTORY, 3},       {ERROR_INVALID_NAME, 3},       {ERROR_FILENAME_EXCED_RANGE, 3},
};

int StatusOfWin32(std::uint32_t code) { return CodeForSystemError(SystemErrorFromWin32(code)); }

TEST(WindowsErrorStatus, Win32CodesGiveTheStatusesOfTheHostGamesPlatform) {
  for (const auto& named : kNamedCodes) {
    SCOPED_TRACE(named.win32);
    EXPECT_EQ(StatusOfWin32(static_cast<std::uint32_t>(named.win32)), named.status);
  }
  // Codes without a meaning there keep their number where it fits a status
  // and is none of the program's own; the others are the general failure.
  const struct {
    std::uint32_t win32;
    int status;
  } others[] = {
      {ERROR_INVALID_PARAMETER, 87},
      {ERROR_INVALID_FUNCTION, 162},
      {75, 162},
      // ERROR_SAME_DRIVE, whose number is the status of a run that the
      // console's closing ends.
      {ERROR_SAME_DRIVE, 162},
      {ERROR_SUCCESS, 162},
      {ERROR_USER_MAPPED_FILE, 162},
      {0xFFFF, 162},
  };
  for (const auto& other : others) {
    SCOPED_TRACE(other.win32);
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

// The C runtime's errno numbers share their numbers with Win32 codes of
// other meanings: they give the platform's code of their condition, or the
// status of the Win32 code they stand for, else the general failure.
TEST(WindowsErrorStatus, ErrnoNumbersGiveNoStatusOfAWin32CodeOfAnotherMeaning) {
  EXPECT_EQ(CodeForSystemError(EIO), 162);
  EXPECT_EQ(CodeForSystemError(ENOSPC), 101);
  EXPECT_EQ(CodeForSystemError(EEXIST), 80);
  for (const int error : {EWOULDBLOCK, EOPNOTSUPP, ENOLCK, ENOSYS, EOVERFLOW, EINTR, 0}) {
    SCOPED_TRACE(error);
    EXPECT_EQ(CodeForSystemError(error), 162);
  }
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
    const std::string words = SystemErrorText(SystemErrorFromWin32(c.win32));
    const std::string_view named(c.named);
    if (named.empty()) {
      EXPECT_EQ(words.find("Win32 error"), std::string::npos) << words;
    } else {
      EXPECT_TRUE(words.ends_with(named)) << words;
      EXPECT_GT(words.size(), named.size()) << words;
    }
  }
  // A code that the system has no words for is named alone.
  EXPECT_EQ(SystemErrorText(SystemErrorFromWin32(0xFFFF)), "Win32 error 65535");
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
