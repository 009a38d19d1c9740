#include "platform/posix/system_error.h"

#include <cerrno>
#include <cstring>

namespace glimrax {

SystemError PosixError(int error_number) {
  const auto kind = [error_number] {
    switch (error_number) {
      case 0:
        return ErrorKind::kNone;
      case ENOENT:
        return ErrorKind::kNotFound;
      case ENOTDIR:
        return ErrorKind::kNotAFolder;
      case ENAMETOOLONG:
        return ErrorKind::kBadName;
      case ELOOP:
        return ErrorKind::kLoop;
      case EMFILE:
      case ENFILE:
        return ErrorKind::kTooManyOpenFiles;
      case EACCES:
      case EPERM:
      case EISDIR:
      case ETXTBSY:
        return ErrorKind::kDenied;
      case ENOSPC:
// Not every C library knows a full quota or a missing medium.
#ifdef EDQUOT
      case EDQUOT:
#endif
      case EFBIG:
        return ErrorKind::kNoRoom;
      case EROFS:
        return ErrorKind::kWriteProtected;
      case ENXIO:
      case ENODEV:
#ifdef ENOMEDIUM
      case ENOMEDIUM:
#endif
        return ErrorKind::kNotReady;
      case EIO:
        return ErrorKind::kDeviceFailure;
      case EEXIST:
        return ErrorKind::kExists;
      case EWOULDBLOCK:
        return ErrorKind::kWouldBlock;
      case ENOLCK:
        return ErrorKind::kNoLocks;
      case ENOSYS:
      case EOPNOTSUPP:
        return ErrorKind::kNotSupported;
      case EBADF:
        return ErrorKind::kInvalidHandle;
      default:
        return ErrorKind::kOther;
    }
  }();
  return SystemError{kind, error_number};
}

SystemError LastPosixError() { return PosixError(errno); }

std::string SystemErrorText(const SystemError& error) { return std::strerror(error.native); }

int CodeOfUnnamedError(int native) { return IsOwnStatus(native) ? kGeneralFailureCode : native; }

SystemError SystemErrorOf(ErrorKind kind) {
  const int error_number = [kind] {
    switch (kind) {
      case ErrorKind::kNotFound:
      case ErrorKind::kPathNotFound:
        return ENOENT;
      case ErrorKind::kNotAFolder:
        return ENOTDIR;
      case ErrorKind::kBadName:
        return ENAMETOOLONG;
      case ErrorKind::kLoop:
        return ELOOP;
      case ErrorKind::kTooManyOpenFiles:
        return EMFILE;
      case ErrorKind::kDenied:
        return EACCES;
      // POSIX knows neither condition; the nearest words are these.
      case ErrorKind::kSharingViolation:
        return ETXTBSY;
      case ErrorKind::kLockViolation:
        return EAGAIN;
      case ErrorKind::kNoRoom:
        return ENOSPC;
      case ErrorKind::kWriteProtected:
        return EROFS;
      case ErrorKind::kNotReady:
        return ENXIO;
      case ErrorKind::kDeviceFailure:
        return EIO;
      case ErrorKind::kExists:
        return EEXIST;
      case ErrorKind::kWouldBlock:
        return EWOULDBLOCK;
      case ErrorKind::kNoLocks:
        return ENOLCK;
      case ErrorKind::kNotSupported:
        return EOPNOTSUPP;
      case ErrorKind::kInvalidHandle:
      case ErrorKind::kNone:
      case ErrorKind::kOther:
        break;
    }
    return EBADF;
  }();
  return SystemError{kind, error_number};
}

}  // namespace glimrax
