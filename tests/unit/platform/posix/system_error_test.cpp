// The errors of POSIX systems: each errno number's kind, and the code that
// operators' scripts see for it.
#include "platform/posix/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "gamefiles/io_failure.h"
#include "system_errors.h"

namespace glimrax {
namespace {

TEST(PosixError, NamesTheKindAndNumbersErrorsAsOperatorsScriptsExpect) {
  const struct {
    int error_number;
    ErrorKind kind;
    int code;
  } cases[] = {
      {ENOENT, ErrorKind::kNotFound, 2},
      {ENOTDIR, ErrorKind::kNotAFolder, 3},
      {ELOOP, ErrorKind::kLoop, 3},
      {ENAMETOOLONG, ErrorKind::kBadName, 3},
      {EMFILE, ErrorKind::kTooManyOpenFiles, 4},
      {ENFILE, ErrorKind::kTooManyOpenFiles, 4},
      {EACCES, ErrorKind::kDenied, 5},
      {EPERM, ErrorKind::kDenied, 5},
      {EISDIR, ErrorKind::kDenied, 5},
      {ETXTBSY, ErrorKind::kDenied, 5},
      {ENOSPC, ErrorKind::kNoRoom, 101},
      {EDQUOT, ErrorKind::kNoRoom, 101},
      {EFBIG, ErrorKind::kNoRoom, 101},
      {EROFS, ErrorKind::kWriteProtected, 150},
      {ENXIO, ErrorKind::kNotReady, 152},
      {ENODEV, ErrorKind::kNotReady, 152},
      {ENOMEDIUM, ErrorKind::kNotReady, 152},
      {EIO, ErrorKind::kDeviceFailure, 162},
      // The kinds that the program acts on but that have no code of their
      // own keep the system's number.
      {EEXIST, ErrorKind::kExists, EEXIST},
      {EWOULDBLOCK, ErrorKind::kWouldBlock, EWOULDBLOCK},
      {ENOLCK, ErrorKind::kNoLocks, ENOLCK},
      {EOPNOTSUPP, ErrorKind::kNotSupported, EOPNOTSUPP},
      {ENOSYS, ErrorKind::kNotSupported, ENOSYS},
      {EBADF, ErrorKind::kInvalidHandle, EBADF},
      {EINVAL, ErrorKind::kOther, EINVAL},
      // Errors whose own numbers are statuses with another meaning (3 path
      // not found, 4 too many open files, 32 and 33 a sharing or lock
      // violation on Windows, 75 folder locked, 100 short read, 101 disk
      // full).
      {ESRCH, ErrorKind::kOther, 162},
      {EINTR, ErrorKind::kOther, 162},
      {EPIPE, ErrorKind::kOther, 162},
      {EDOM, ErrorKind::kOther, 162},
      {EOVERFLOW, ErrorKind::kOther, 162},
      {ENETDOWN, ErrorKind::kOther, 162},
      {ENETUNREACH, ErrorKind::kOther, 162},
      // No system error is numbered so today; the statuses of a run ended
      // over its data folder's owner must stay apart should one ever be.
      {200, ErrorKind::kOther, 162},
      {201, ErrorKind::kOther, 162},
      {202, ErrorKind::kOther, 162},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error_number);
    const SystemError error = PosixError(c.error_number);
    EXPECT_EQ(error.kind, c.kind);
    EXPECT_EQ(error.native, c.error_number);
    EXPECT_EQ(CodeForSystemError(error), c.code);
    // Copied at once: the C library may reuse its text for the next call.
    const std::string words = std::strerror(c.error_number);
    EXPECT_EQ(SystemErrorText(error), words);
  }
  EXPECT_TRUE(PosixError(0).ok());
}

// What a layer of the program, or a test, fails a call with for a kind is
// an error of that kind, in the system's own words.
TEST(PosixError, TheErrorOfAKindIsOfThatKind) {
  for (int kind = static_cast<int>(ErrorKind::kNotFound);
       kind < static_cast<int>(ErrorKind::kOther); ++kind) {
    const SystemError error = SystemErrorOf(static_cast<ErrorKind>(kind));
    SCOPED_TRACE(error);
    EXPECT_EQ(error.kind, static_cast<ErrorKind>(kind));
    EXPECT_NE(error.native, 0);
    EXPECT_FALSE(SystemErrorText(error).empty());
  }
}

}  // namespace
}  // namespace glimrax
