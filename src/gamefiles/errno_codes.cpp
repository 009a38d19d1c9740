// The codes of errno numbers, which every system's C library gives: the
// POSIX system's own errors, and on Windows the C runtime's and the
// conditions that the program acts on by their errno.
#include <cerrno>

#include "gamefiles/exit_statuses.h"
#include "gamefiles/system_error.h"

namespace glimrax {

std::optional<int> HostCodeOfErrno(int system_error) {
  switch (system_error) {
    case ENOENT:
      return kFileNotFoundCode;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return kPathNotFoundCode;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFilesCode;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return kAccessDeniedCode;
    case ENOSPC:
// Not every C library knows a full quota or a missing medium.
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
      return kShortWriteCode;
    case EROFS:
      return kWriteProtectedCode;
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
      return kDriveNotReadyCode;
    case EIO:
      return kGeneralFailureCode;
    default:
      return std::nullopt;
  }
}

}  // namespace glimrax
