// How a failed file operation travels from the call that met it up to the run
// driver: the code that becomes the exit status, and the place (which file,
// which operation) that the error line names.
#pragma once

#include <cstdint>
#include <optional>

#include "gamefiles/file_system.h"
#include "gamefiles/host_files.h"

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
};

// Codes that do not come from a system error number.
inline constexpr int kShortReadCode = 100;
inline constexpr int kShortWriteCode = 101;

struct IoFailure {
  int code;
  HostFile file;
  FileOperation operation;
  // The system's own error number behind `code`, for the words that explain
  // the failure to the operator; 0 when the program found the failure itself
  // (a short read or write).
  int system_error = 0;

  // The code and the place are what a run reports and a script sees; the
  // system's number only explains them.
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

// Codes for system errors that the host game's platform names: a file or
// path not found, too many open files, access denied, and the disk device's
// own failures (150 + the device's error number).
inline constexpr int kWriteProtectedCode = 150;
inline constexpr int kDriveNotReadyCode = 152;
inline constexpr int kGeneralFailureCode = 162;

// The exit statuses that mean something other than a system error's number:
// success (0), a refusal (1), a data folder locked for too long (75), a run
// ended from outside (143, as a shell reports SIGTERM's end), the ends of a
// run over its data folder's owner (200, 201; run/run_outcome.h), a run out
// of memory (202; run/out_of_memory.h), a keyboard break (255), and the codes
// of the host game's platform.
bool IsOwnStatus(int code);

// Maps a system error number to the code that operators' scripts test: the
// numbering of the platform the host game comes from, where it has one. Any
// other error keeps its own number, unless that number is one of the codes
// above or 0, 1, 75, 143, 200, 201, 202 or 255 (statuses of their own): a
// status must never say "short read" or "usage error" for an error that was
// something else, so those errors show as 162, the device's general failure.
// (The Windows table holds every code that way, as its codes go past 255.)
int CodeForSystemError(int system_error);

// The failure for a system error met by `operation` on `file`.
IoFailure SystemFailure(int system_error, HostFile file, FileOperation operation);

// The status of a read or write of `wanted` bytes: the system's error when it
// reported one, else 100 for a read or 101 for a write that moved fewer
// bytes, else success.
IoStatus TransferStatus(const TransferResult& transfer, std::size_t wanted, HostFile file,
                        FileOperation operation);

}  // namespace glimrax
