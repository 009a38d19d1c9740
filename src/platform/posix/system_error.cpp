#include "gamefiles/system_error.h"

#include <cerrno>
#include <cstring>

#include "gamefiles/io_failure.h"

namespace glimrax {

std::optional<int> HostCodeOfSystemError(int system_error) {
  switch (system_error) {
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return 5;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kShortWriteCode;
    case EROFS:
      return kWriteProtectedCode;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kDriveNotReadyCode;
    case EIO:
      return kGeneralFailureCode;
    default:
      return std::nullopt;
  }
}

std::string SystemErrorText(int system_error) { return std::strerror(system_error); }

}  // namespace glimrax
