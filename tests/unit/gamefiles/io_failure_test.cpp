#include "gamefiles/io_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#include "run/run_outcome.h"

namespace glimrax {
namespace {

TEST(CodeForSystemError, NumbersErrorsAsOperatorsScriptsExpect) {
  const std::pair<int, int> cases[] = {
      {ENOENT, 2},
      {ENOTDIR, 3},
      {ELOOP, 3},
      {ENAMETOOLONG, 3},
      {EMFILE, 4},
      {ENFILE, 4},
      {EACCES, 5},
      {EPERM, 5},
      {EISDIR, 5},
      {ETXTBSY, 5},
      {ENOSPC, 101},
      {EDQUOT, 101},
      {EFBIG, 101},
      {EROFS, 150},
      {ENXIO, 152},
      {ENODEV, 152},
      {ENOMEDIUM, 152},
      {EIO, 162},
      {EBADF, EBADF},
      {EINVAL, EINVAL},
      // Errors whose own numbers are statuses with another meaning (3 path
      // not found, 4 too many open files, 32 and 33 a sharing or lock
      // violation on Windows, 75 folder locked, 100 short read, 101 disk
      // full).
      {ESRCH, 162},
      {EINTR, 162},
      {EPIPE, 162},
      {EDOM, 162},
      {EOVERFLOW, 162},
      {ENETDOWN, 162},
      {ENETUNREACH, 162},
      // No system error is numbered so today; the statuses of a run ended
      // over its data folder's owner must stay apart should one ever be.
      {200, 162},
      {201, 162},
      {202, 162},
  };
  for (const auto& [system_error, code] : cases) {
    EXPECT_EQ(CodeForSystemError(system_error), code) << "errno " << system_error;
  }
}

TEST(TransferStatus, TheSystemsErrorComesBeforeAShortCount) {
  const struct {
    TransferResult transfer;
    FileOperation operation;
    std::optional<int> code;
  } cases[] = {
      {{126, 0}, FileOperation::kRead, std::nullopt},
      {{125, 0}, FileOperation::kRead, 100},
      {{0, 0}, FileOperation::kRead, 100},
      {{125, 0}, FileOperation::kWrite, 101},
      {{63, ENOSPC}, FileOperation::kWrite, 101},
      {{63, EIO}, FileOperation::kRead, 162},
      {{126, EIO}, FileOperation::kWrite, 162},
  };
  for (const auto& c : cases) {
    const IoStatus status = TransferStatus(c.transfer, 126, HostFile::kPlayers, c.operation);
    ASSERT_EQ(status.ok(), !c.code.has_value()) << c.transfer.count << " " << c.transfer.error;
    if (c.code) {
      EXPECT_EQ(status.failure(), (IoFailure{*c.code, HostFile::kPlayers, c.operation}));
    }
  }
}

TEST(RuntimeErrorLine, HasTheFixedForm) {
  EXPECT_EQ(RuntimeErrorLine({2, HostFile::kPlayers, FileOperation::kOpen}),
            "Runtime error 002 at 0001:0001.\r\n");
  EXPECT_EQ(RuntimeErrorLine({100, HostFile::kShips, FileOperation::kRead}),
            "Runtime error 100 at 0002:0002.\r\n");
  EXPECT_EQ(RuntimeErrorLine({162, HostFile::kEventLog, FileOperation::kTruncate}),
            "Runtime error 162 at 0004:0006.\r\n");
}

}  // namespace
}  // namespace glimrax
