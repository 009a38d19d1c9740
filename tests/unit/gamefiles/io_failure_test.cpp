/*
 * Checks how a transfer's byte count and system error become one status, and how a failure becomes
 * its report line; both tests work on plain values and touch no files.
 */
#include "gamefiles/io_failure.h"

#include <gtest/gtest.h>

#include <optional>

#include "run/run_outcome.h"
#include "system_errors.h"

namespace glimrax {
namespace {

// The error is looked at before the count: a full 126 bytes with a device failure still gives 162.
// Without an error, 125 bytes give 100 for a read and 101 for a write.
TEST(TransferStatus, TheSystemsErrorComesBeforeAShortCount) {
  const struct {
    TransferResult transfer;
    FileOperation operation;
    std::optional<int> code;
  } cases[] = {
      {{126, {}}, FileOperation::kRead, std::nullopt},
      {{125, {}}, FileOperation::kRead, 100},
      {{0, {}}, FileOperation::kRead, 100},
      {{125, {}}, FileOperation::kWrite, 101},
      {{63, SystemErrorOf(ErrorKind::kNoRoom)}, FileOperation::kWrite, 101},
      {{63, SystemErrorOf(ErrorKind::kDeviceFailure)}, FileOperation::kRead, 162},
      {{126, SystemErrorOf(ErrorKind::kDeviceFailure)}, FileOperation::kWrite, 162},
  };
  for (const auto& c : cases) {
    const IoStatus status = TransferStatus(c.transfer, 126, HostFile::kPlayers, c.operation);
    ASSERT_EQ(status.ok(), !c.code.has_value()) << c.transfer.count << " " << c.transfer.error;
    if (c.code) {
      EXPECT_EQ(status.failure(), (IoFailure{*c.code, HostFile::kPlayers, c.operation}));
    }
  }
}

// The code is padded to three digits, the file's and the operation's numbers to four each, and the
// line ends in CR LF.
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
