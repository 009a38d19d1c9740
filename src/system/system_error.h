// What went wrong in a call to the system, in the program's own terms: the
// kind of the condition, which the program acts on and which gives the
// status, with the system's own number beside it, by which the system's
// words are found. Each system turns its errors into these once, in one
// function (PosixError, WindowsError), so that the rest of the program asks
// about kinds only, and the same condition gives the same status on every
// system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "system/exit_statuses.h"

namespace glimrax {

enum class ErrorKind : std::uint8_t {
  kNone,
  // The name is not there.
  kNotFound,
  // A folder on the way to the name is not there.
  kPathNotFound,
  // The folder asked for, or a name on the way to it, is no folder.
  kNotAFolder,
  // A name too long, or one that the system takes for no name at all.
  kBadName,
  // A link where the run follows none, or links that lead on without end.
  kLoop,
  // No file handle is left, for the process or for the whole system.
  kTooManyOpenFiles,
  // The system refuses the access asked for.
  kDenied,
  // Another program holds the file open and shares it with no one.
  kSharingViolation,
  // Another program holds a lock on the part of the file that was to be
  // read or written.
  kLockViolation,
  // The disk is full, or a quota or a size limit is reached.
  kNoRoom,
  // The disk, or the file system, takes no writes.
  kWriteProtected,
  // The device, or its medium, is not there.
  kNotReady,
  // The device failed to read or write.
  kDeviceFailure,
  // The name is taken.
  kExists,
  // Another open of the file holds its lock in a way that excludes this one.
  kWouldBlock,
  // The file system keeps no locks.
  kNoLocks,
  // The system, or the file system, has no such call.
  kNotSupported,
  // A handle that the file system never gave, or closed already.
  kInvalidHandle,
  // Any other condition: only its number and the system's words tell it.
  kOther,
};

struct SystemError {
  ErrorKind kind = ErrorKind::kNone;
  // The system's own number for the condition (the C library's error number
  // on POSIX, a Win32 code on Windows): what its words are found by; 0 with
  // kNone.
  int native = 0;

  constexpr bool ok() const { return kind == ErrorKind::kNone; }
  constexpr bool Is(ErrorKind other) const { return kind == other; }
  friend constexpr bool operator==(const SystemError&, const SystemError&) = default;
};

// The code that the host game's platform numbers a condition of `kind`
// with, as the exit status and the error line show it; nothing for a kind
// that the platform does not name, whose system's number stands instead.
constexpr std::optional<int> CodeOfKind(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kNotFound:
      return kFileNotFoundCode;
    case ErrorKind::kPathNotFound:
    case ErrorKind::kNotAFolder:
    case ErrorKind::kBadName:
    case ErrorKind::kLoop:
      return kPathNotFoundCode;
    case ErrorKind::kTooManyOpenFiles:
      return kTooManyOpenFilesCode;
    case ErrorKind::kDenied:
      return kAccessDeniedCode;
    case ErrorKind::kSharingViolation:
      return kSharingViolationCode;
    case ErrorKind::kLockViolation:
      return kLockViolationCode;
    case ErrorKind::kNoRoom:
      return kShortWriteCode;
    case ErrorKind::kWriteProtected:
      return kWriteProtectedCode;
    case ErrorKind::kNotReady:
      return kDriveNotReadyCode;
    case ErrorKind::kDeviceFailure:
      return kGeneralFailureCode;
    default:
      return std::nullopt;
  }
}

// Whether the path that met `error` leads to nothing: a name that is not
// there, a folder on the way that is not there, or something that is no
// folder where one should be.
constexpr bool LeadsNowhere(const SystemError& error) {
  return error.Is(ErrorKind::kNotFound) || error.Is(ErrorKind::kPathNotFound) ||
         error.Is(ErrorKind::kNotAFolder);
}

// The rest is each system's own (src/platform).

// The system's own words for `error`.
std::string SystemErrorText(const SystemError& error);

// The code of an error whose kind has none (CodeOfKind), from the system's
// own number `native`: that number where it is a status of one meaning,
// else the device's general failure (162).
int CodeOfUnnamedError(int native);

// The system's own error for a condition of `kind`: what a layer of the
// program reports for a condition that it finds itself (a name that the dry
// run has taken already, a handle that a layer never gave), and what a test
// fails a call with. REQUIRES: kind is neither kNone nor kOther.
SystemError SystemErrorOf(ErrorKind kind);

}  // namespace glimrax
