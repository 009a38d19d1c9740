/*
 * Pins how a failed file operation is reported: a system errno is turned into a numeric code, and
 * that code, the file and the operation become one console line ending in CR LF.
 */
#include "gamefiles/io_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "app/run_outcome.h"

namespace glimrax {
namespace {

TEST(CodeForSystemError, NumbersErrorsAsOperatorsScriptsExpect) {
  // Several errnos may share one code, as ENOSPC, EDQUOT and EFBIG do with 101; EBADF and EINVAL
  // come back unchanged.
  const std::pair<int, int> cases[] = {
      {ENOENT, 2},   {ENOTDIR, 3},     {ELOOP, 3},   {ENAMETOOLONG, 3}, {EMFILE, 4},
      {ENFILE, 4},   {EACCES, 5},      {EPERM, 5},   {EISDIR, 5},       {ETXTBSY, 5},
      {ENOSPC, 101}, {EDQUOT, 101},    {EFBIG, 101}, {EROFS, 150},      {ENXIO, 152},
      {ENODEV, 152}, {ENOMEDIUM, 152}, {EIO, 162},   {EBADF, EBADF},    {EINVAL, EINVAL},
  };
  for (const auto& [system_error, code] : cases) {
    EXPECT_EQ(CodeForSystemError(system_error), code) << "errno " << system_error;
  }
}

TEST(RuntimeErrorLine, HasTheFixedForm) {
  // The code is padded to three digits; the file's number comes before the colon, the operation's
  // after it.
  EXPECT_EQ(RuntimeErrorLine({2, HostFile::kPlayers, FileOperation::kOpen}),
            "Runtime error 002 at 0001:0001.\r\n");
  EXPECT_EQ(RuntimeErrorLine({100, HostFile::kShips, FileOperation::kRead}),
            "Runtime error 100 at 0002:0002.\r\n");
  EXPECT_EQ(RuntimeErrorLine({162, HostFile::kEventLog, FileOperation::kTruncate}),
            "Runtime error 162 at 0004:0006.\r\n");
}

}  // namespace
}  // namespace glimrax
