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
#include <span>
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

struct NamedCode {
  DWORD code;
  ErrorKind kind;
};

// The Win32 codes of the kinds that the program acts on or names.
constexpr NamedCode kKindsOfCodes[] = {
    {ERROR_FILE_NOT_FOUND, ErrorKind::kNotFound},
    {ERROR_PATH_NOT_FOUND, ErrorKind::kPathNotFound},
    {ERROR_DIRECTORY, ErrorKind::kNotAFolder},
    {ERROR_INVALID_NAME, ErrorKind::kBadName},
    {ERROR_FILENAME_EXCED_RANGE, ErrorKind::kBadName},
    {ERROR_TOO_MANY_OPEN_FILES, ErrorKind::kTooManyOpenFiles},
    {ERROR_ACCESS_DENIED, ErrorKind::kDenied},
    {ERROR_SHARING_VIOLATION, ErrorKind::kSharingViolation},
    {ERROR_LOCK_VIOLATION, ErrorKind::kLockViolation},
    {ERROR_DISK_FULL, ErrorKind::kNoRoom},
    {ERROR_HANDLE_DISK_FULL, ErrorKind::kNoRoom},
    {ERROR_FILE_TOO_LARGE, ErrorKind::kNoRoom},
    {kDiskQuotaExceeded, ErrorKind::kNoRoom},
    {ERROR_WRITE_PROTECT, ErrorKind::kWriteProtected},
    {ERROR_NOT_READY, ErrorKind::kNotReady},
    {ERROR_GEN_FAILURE, ErrorKind::kDeviceFailure},
    {ERROR_FILE_EXISTS, ErrorKind::kExists},
    {ERROR_NOT_SUPPORTED, ErrorKind::kNotSupported},
    {ERROR_INVALID_FUNCTION, ErrorKind::kNotSupported},
    {ERROR_INVALID_HANDLE, ErrorKind::kInvalidHandle},
};

// The codes that a kind stands for where Windows has none of its own for
// it, or where only the call knows the kind (another's lock, in TryLock):
// the nearest words.
constexpr NamedCode kStandIns[] = {
    {ERROR_CANT_RESOLVE_FILENAME, ErrorKind::kLoop},
    {ERROR_LOCK_VIOLATION, ErrorKind::kWouldBlock},
    {ERROR_NOT_SUPPORTED, ErrorKind::kNoLocks},
};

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
  if (code == ERROR_SUCCESS) return {};
  for (const NamedCode& named : kKindsOfCodes) {
    if (named.code == code) return SystemError{named.kind, static_cast<int>(code)};
  }
  return SystemError{ErrorKind::kOther, static_cast<int>(code)};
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

// The first code of the kind, in the order of the tables above.
SystemError SystemErrorOf(ErrorKind kind) {
  for (const auto& table :
       {std::span<const NamedCode>(kKindsOfCodes), std::span<const NamedCode>(kStandIns)}) {
    for (const NamedCode& named : table) {
      if (named.kind == kind) return SystemError{kind, static_cast<int>(named.code)};
    }
  }
  return SystemError{kind, ERROR_INVALID_HANDLE};
}

}  // namespace glimrax
