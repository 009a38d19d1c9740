// The system's errors in tests: how GoogleTest shows an error and its kind.
#pragma once

#include <ostream>

#include "system/system_error.h"

namespace glimrax {

// Each case returns and there is no default, so a compiler that warns about unhandled enumerators
// can point at a kind added without a name here.
inline const char* NameOf(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kNone:
      return "none";
    case ErrorKind::kNotFound:
      return "not found";
    case ErrorKind::kPathNotFound:
      return "path not found";
    case ErrorKind::kNotAFolder:
      return "not a folder";
    case ErrorKind::kBadName:
      return "bad name";
    case ErrorKind::kLoop:
      return "loop";
    case ErrorKind::kTooManyOpenFiles:
      return "too many open files";
    case ErrorKind::kDenied:
      return "denied";
    case ErrorKind::kSharingViolation:
      return "sharing violation";
    case ErrorKind::kLockViolation:
      return "lock violation";
    case ErrorKind::kNoRoom:
      return "no room";
    case ErrorKind::kWriteProtected:
      return "write-protected";
    case ErrorKind::kNotReady:
      return "not ready";
    case ErrorKind::kDeviceFailure:
      return "device failure";
    case ErrorKind::kExists:
      return "exists";
    case ErrorKind::kWouldBlock:
      return "would block";
    case ErrorKind::kNoLocks:
      return "no locks";
    case ErrorKind::kNotSupported:
      return "not supported";
    case ErrorKind::kInvalidHandle:
      return "invalid handle";
    case ErrorKind::kOther:
      return "other";
  }
  // Reached only by a value that matches no case, such as an integer cast to ErrorKind; without
  // it, running off the end would be undefined behaviour.
  return "?";
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace that
// declares ErrorKind.
inline void PrintTo(ErrorKind kind, std::ostream* out) { *out << NameOf(kind); }

// Shows the kind, then the system's own code: kind kNotFound with native 2 prints "not found (2)".
inline void PrintTo(const SystemError& error, std::ostream* out) {
  *out << NameOf(error.kind) << " (" << error.native << ")";
}

inline std::ostream& operator<<(std::ostream& out, ErrorKind kind) { return out << NameOf(kind); }

// Goes through PrintTo, so a streamed error reads the same as one in a failed assertion.
inline std::ostream& operator<<(std::ostream& out, const SystemError& error) {
  PrintTo(error, &out);
  return out;
}

}  // namespace glimrax
