#include "gamefiles/io_failure.h"

#include <cerrno>

namespace glimrax {
namespace {

// The exit statuses that mean something other than a system error's number.
bool IsOwnStatus(int code) {
  return code == 1 || (code >= 2 && code <= 5) || code == kShortReadCode ||
         code == kShortWriteCode || (code >= kWriteProtectedCode && code <= kGeneralFailureCode) ||
         code == 255;
}

}  // namespace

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
      return kWriteProtectedCode;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kDriveNotReadyCode;
    case EIO:
      return kGeneralFailureCode;
    default:
      return IsOwnStatus(system_error) ? kGeneralFailureCode : system_error;
  }
}

IoFailure SystemFailure(int system_error, HostFile file, FileOperation operation) {
  return IoFailure{CodeForSystemError(system_error), file, operation, system_error};
}

IoStatus TransferStatus(const TransferResult& transfer, std::size_t wanted, HostFile file,
                        FileOperation operation) {
  if (transfer.error != 0) return SystemFailure(transfer.error, file, operation);
  if (transfer.count < wanted) {
    const int code = operation == FileOperation::kWrite ? kShortWriteCode : kShortReadCode;
    return IoFailure{code, file, operation};
  }
  return {};
}

}  // namespace glimrax
