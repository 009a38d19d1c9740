#include "gamefiles/io_failure.h"

#include <cerrno>

namespace glimrax {

int CodeForSystemError(int system_error) {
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
      return 150;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return 152;
    case EIO:
      return 162;
    default:
      return system_error;
  }
}

IoFailure SystemFailure(int system_error, HostFile file, FileOperation operation) {
  return IoFailure{CodeForSystemError(system_error), file, operation};
}

}  // namespace glimrax
