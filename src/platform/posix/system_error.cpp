#include "platform/posix/system_error.h"

#include <cerrno>
#include <cstring>
#include <span>

namespace glimrax {
namespace {

struct NamedError {
  int error_number;
  ErrorKind kind;
};

// The errno numbers of the kinds that the program acts on or names.
constexpr NamedError kKindsOfErrors[] = {
    {ENOENT, ErrorKind::kNotFound},
    {ENOTDIR, ErrorKind::kNotAFolder},
    {ENAMETOOLONG, ErrorKind::kBadName},
    {ELOOP, ErrorKind::kLoop},
    {EMFILE, ErrorKind::kTooManyOpenFiles},
    {ENFILE, ErrorKind::kTooManyOpenFiles},
    {EACCES, ErrorKind::kDenied},
    {EPERM, ErrorKind::kDenied},
    {EISDIR, ErrorKind::kDenied},
    {ETXTBSY, ErrorKind::kDenied},
    {ENOSPC, ErrorKind::kNoRoom},
// Not every C library knows a full quota or a missing medium.
#ifdef EDQUOT
    {EDQUOT, ErrorKind::kNoRoom},
#endif
    {EFBIG, ErrorKind::kNoRoom},
    {EROFS, ErrorKind::kWriteProtected},
    {ENXIO, ErrorKind::kNotReady},
    {ENODEV, ErrorKind::kNotReady},
#ifdef ENOMEDIUM
    {ENOMEDIUM, ErrorKind::kNotReady},
#endif
    {EIO, ErrorKind::kDeviceFailure},
    {EEXIST, ErrorKind::kExists},
    {EWOULDBLOCK, ErrorKind::kWouldBlock},
    {ENOLCK, ErrorKind::kNoLocks},
    {EOPNOTSUPP, ErrorKind::kNotSupported},
    {ENOSYS, ErrorKind::kNotSupported},
    {EBADF, ErrorKind::kInvalidHandle},
};

// The errors that a kind stands for where POSIX has no number of its own
// for it: the nearest words.
constexpr NamedError kStandIns[] = {
    {ENOENT, ErrorKind::kPathNotFound},
    {ETXTBSY, ErrorKind::kSharingViolation},
    {EAGAIN, ErrorKind::kLockViolation},
};

}  // namespace

SystemError PosixError(int error_number) {
  if (error_number == 0) return {};
  for (const NamedError& named : kKindsOfErrors) {
    if (named.error_number == error_number) return SystemError{named.kind, error_number};
  }
  return SystemError{ErrorKind::kOther, error_number};
}

SystemError LastPosixError() { return PosixError(errno); }

std::string SystemErrorText(const SystemError& error) { return std::strerror(error.native); }

int CodeOfUnnamedError(int native) { return IsOwnStatus(native) ? kGeneralFailureCode : native; }

// The first number of the kind, in the order of the table above.
SystemError SystemErrorOf(ErrorKind kind) {
  for (const auto& table :
       {std::span<const NamedError>(kKindsOfErrors), std::span<const NamedError>(kStandIns)}) {
    for (const NamedError& named : table) {
      if (named.kind == kind) return SystemError{kind, named.error_number};
    }
  }
  return SystemError{kind, EBADF};
}

}  // namespace glimrax
