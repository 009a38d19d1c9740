// The errors of Windows: each Win32 code's kind, its words, and the status of
// a code whose kind has none. The host game's platform numbers its errors as
// Win32 still does for the first of them, so a Win32 code is its own status
// where that fits: one rule, as for an unknown errno number on POSIX. A code
// of a kind that the platform names (found, path, open files, access,
// sharing, a full disk, the disk device's failures) takes the platform's
// code; any other code from 1 to 255 that is none of the program's own
// statuses keeps its number; every other code (256 and beyond, or one of
// the program's own) is the device's general failure, 162, and its words
// then name the code.
#include "platform/windows/system_error.h"

#include <windows.h>

#include <optional>
#include <string>

#include "gamefiles/io_failure.h"
#include "platform/windows/utf16.h"

namespace glimrax {
namespace {

// The codes of the disk device's own failures, write-protected (19) to
// general failure (31), are the device's error numbers 0 to 12 moved up by
// 19: they give 150 + the device's number, as on the host game's platform.
constexpr int kFirstDeviceError = ERROR_WRITE_PROTECT;
constexpr int kLastDeviceError = ERROR_GEN_FAILURE;

// The highest code that a status holds whole, in a shell as in Windows.
constexpr int kHighestStatus = 255;

// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers do not name.
constexpr DWORD kDiskQuotaExceeded = 1295;

ErrorKind KindOf(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS:
      return ErrorKind::kNone;
    case ERROR_FILE_NOT_FOUND:
      return ErrorKind::kNotFound;
    case ERROR_PATH_NOT_FOUND:
      return ErrorKind::kPathNotFound;
    case ERROR_DIRECTORY:
      return ErrorKind::kNotAFolder;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return ErrorKind::kBadName;
    case ERROR_TOO_MANY_OPEN_FILES:
      return ErrorKind::kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
      return ErrorKind::kDenied;
    case ERROR_SHARING_VIOLATION:
      return ErrorKind::kSharingViolation;
    case ERROR_LOCK_VIOLATION:
      return ErrorKind::kLockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
    case kDiskQuotaExceeded:
      return ErrorKind::kNoRoom;
    case ERROR_WRITE_PROTECT:
      return ErrorKind::kWriteProtected;
    case ERROR_NOT_READY:
      return ErrorKind::kNotReady;
    case ERROR_GEN_FAILURE:
      return ErrorKind::kDeviceFailure;
    case ERROR_FILE_EXISTS:
      return ErrorKind::kExists;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return ErrorKind::kNotSupported;
    case ERROR_INVALID_HANDLE:
      return ErrorKind::kInvalidHandle;
    default:
      return ErrorKind::kOther;
  }
}

std::optional<std::string> Win32Words(DWORD code) {
  wchar_t* words = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  if (length == 0) return std::nullopt;
  std::wstring text(words, length);
  ::LocalFree(words);
  // The system ends its words with a full stop and a line end; the line
  // that shows them puts its own stop.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.pop_back();
  }
  return Utf8FromWide(text);
}

}  // namespace

SystemError WindowsError(std::uint32_t code) {
  // The two codes of a name that is taken are one condition, with the words
  // and the status of the first.
  if (code == ERROR_ALREADY_EXISTS) code = ERROR_FILE_EXISTS;
  return SystemError{KindOf(code), static_cast<int>(code)};
}

SystemError LastWindowsError() { return WindowsError(::GetLastError()); }

std::string SystemErrorText(const SystemError& error) {
  const std::string named = "Win32 error " + std::to_string(error.native);
  const std::optional<std::string> words = Win32Words(static_cast<DWORD>(error.native));
  if (!words) return named;
  // The status carries the code where it is the code's own number.
  return CodeForSystemError(error) == error.native ? *words : *words + " (" + named + ")";
}

int CodeOfUnnamedError(int native) {
  if (native >= kFirstDeviceError && native <= kLastDeviceError) {
    return kWriteProtectedCode + (native - kFirstDeviceError);
  }
  return native > kExitSuccess && native <= kHighestStatus && !IsOwnStatus(native)
             ? native
             : kGeneralFailureCode;
}

SystemError SystemErrorOf(ErrorKind kind) {
  const DWORD code = [kind]() -> DWORD {
    switch (kind) {
      case ErrorKind::kNotFound:
        return ERROR_FILE_NOT_FOUND;
      case ErrorKind::kPathNotFound:
        return ERROR_PATH_NOT_FOUND;
      case ErrorKind::kNotAFolder:
        return ERROR_DIRECTORY;
      case ErrorKind::kBadName:
        return ERROR_INVALID_NAME;
      // Windows has no code of its own for a link that the run does not
      // follow; these are the nearest words.
      case ErrorKind::kLoop:
        return ERROR_CANT_RESOLVE_FILENAME;
      case ErrorKind::kTooManyOpenFiles:
        return ERROR_TOO_MANY_OPEN_FILES;
      case ErrorKind::kDenied:
        return ERROR_ACCESS_DENIED;
      case ErrorKind::kSharingViolation:
        return ERROR_SHARING_VIOLATION;
      case ErrorKind::kLockViolation:
      case ErrorKind::kWouldBlock:
        return ERROR_LOCK_VIOLATION;
      case ErrorKind::kNoRoom:
        return ERROR_DISK_FULL;
      case ErrorKind::kWriteProtected:
        return ERROR_WRITE_PROTECT;
      case ErrorKind::kNotReady:
        return ERROR_NOT_READY;
      case ErrorKind::kDeviceFailure:
        return ERROR_GEN_FAILURE;
      case ErrorKind::kExists:
        return ERROR_FILE_EXISTS;
      case ErrorKind::kNoLocks:
      case ErrorKind::kNotSupported:
        return ERROR_NOT_SUPPORTED;
      case ErrorKind::kInvalidHandle:
      case ErrorKind::kNone:
      case ErrorKind::kOther:
        break;
    }
    return ERROR_INVALID_HANDLE;
  }();
  return SystemError{kind, static_cast<int>(code)};
}

}  // namespace glimrax
