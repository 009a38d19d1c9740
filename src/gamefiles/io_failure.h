// How a failed file operation travels from the call that met it up to the run
// driver: the code that becomes the exit status, and the place (which file,
// which operation) that the error line names.
#pragma once

#include <cstdint>
#include <optional>

#include "gamefiles/host_files.h"
#include "system/exit_statuses.h"
#include "system/file_system.h"

namespace glimrax {

// The operations, numbered as the second group of the error line's place.
enum class FileOperation : std::uint16_t {
  kOpen = 0x0001,
  kRead = 0x0002,
  kWrite = 0x0003,
  kClose = 0x0004,
  kSize = 0x0005,
  kTruncate = 0x0006,
  kCreate = 0x0007,
  kLock = 0x0008,
  // Making a file's changes durable, or the folder's entry of a log that the
  // run created (the log's place).
  kSync = 0x0009,
};

struct IoFailure {
  int code;
  HostFile file;
  FileOperation operation;
  // The system's error behind `code`, for the words that explain the
  // failure to the operator; none when the program found the failure itself
  // (a short read or write).
  SystemError error{};

  // The code and the place are what a run reports and a script sees; the
  // system's error only explains them.
  friend bool operator==(const IoFailure& a, const IoFailure& b) {
    return a.code == b.code && a.file == b.file && a.operation == b.operation;
  }
};

// Success, or the failure that ended an operation.
class [[nodiscard]] IoStatus {
 public:
  IoStatus() = default;
  IoStatus(IoFailure failure) : failure_(failure) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return !failure_.has_value(); }
  // REQUIRES: !ok()
  const IoFailure& failure() const { return *failure_; }

 private:
  std::optional<IoFailure> failure_;
};

// The code that operators' scripts test for a system error: the numbering
// of the platform the host game comes from, by the error's kind, where it
// has one (CodeOfKind). Any other error keeps the system's own number,
// unless that number is a status of its own (IsOwnStatus): a status must
// never say "short read" or "usage error" for an error that was something
// else, so those errors show as 162, the device's general failure
// (CodeOfUnnamedError, the system's rule).
int CodeForSystemError(const SystemError& error);

// The failure for a system error met by `operation` on `file`.
IoFailure SystemFailure(const SystemError& error, HostFile file, FileOperation operation);

// The status of a read or write of `wanted` bytes: the system's error when it
// reported one, else 100 for a read or 101 for a write that moved fewer
// bytes, else success.
IoStatus TransferStatus(const TransferResult& transfer, std::size_t wanted, HostFile file,
                        FileOperation operation);

}  // namespace glimrax
