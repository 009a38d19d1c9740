// How a failed file operation travels from the call that met it up to the run
// driver: the code that becomes the exit status, and the place (which file,
// which operation) that the error line names.
#pragma once

#include <cstdint>
#include <optional>

namespace glimrax {

// The host files, numbered as the first group of the error line's place.
enum class HostFile : std::uint16_t {
  kPlayers = 0x0001,   // twdata.dat
  kShips = 0x0002,     // ShipFile.dat
  kMessages = 0x0003,  // twsmf.dat
  kEventLog = 0x0004,  // twopeng.dat
};

// The operations, numbered as the second group of the error line's place.
enum class FileOperation : std::uint16_t {
  kOpen = 0x0001,
  kRead = 0x0002,
  kWrite = 0x0003,
  kClose = 0x0004,
  kSize = 0x0005,
  kTruncate = 0x0006,
  kCreate = 0x0007,
};

// Codes that do not come from a system error number.
inline constexpr int kShortReadCode = 100;
inline constexpr int kShortWriteCode = 101;

struct IoFailure {
  int code;
  HostFile file;
  FileOperation operation;

  friend bool operator==(const IoFailure&, const IoFailure&) = default;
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

// Maps a system error number to the code that operators' scripts test: the
// numbering of the platform the host game comes from, where it has one.
int CodeForSystemError(int system_error);

// The failure for a system error met by `operation` on `file`.
IoFailure SystemFailure(int system_error, HostFile file, FileOperation operation);

}  // namespace glimrax
