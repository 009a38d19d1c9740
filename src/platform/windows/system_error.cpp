// The statuses and the words of system errors on Windows. The host game's
// platform numbers its errors as Win32 still does for the first of them, so
// a Win32 code is its own status where that fits: one rule, as for an
// unknown errno number on POSIX. A code that the platform names (found, path,
// open files, access, sharing, a full disk, the disk device's failures) takes
// the platform's code; any other code from 1 to 255 that is none of the
// program's own statuses keeps its number; every other code (0, 256 and
// beyond, or one of the program's own) is the device's general failure, 162,
// and its words then name the code. errno numbers (from the C runtime, or
// for the conditions the program acts on) take the table of every system, or
// the status of the Win32 code they stand for; as their numbers mean other
// Win32 codes, any other is the general failure too.
#include "gamefiles/system_error.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "gamefiles/io_failure.h"
#include "platform/windows/utf16.h"
#include "platform/windows/win32_error.h"

namespace glimrax {
namespace {

// The codes of the disk device's own failures, write-protected (19) to
// general failure (31), are the device's error numbers 0 to 12 moved up by
// 19: they give 150 + the device's number, as on the host game's platform.
constexpr int kFirstDeviceError = ERROR_WRITE_PROTECT;
constexpr int kLastDeviceError = ERROR_GEN_FAILURE;

// The highest code that a status holds whole, in a shell as in Windows.
constexpr int kHighestStatus = 255;

int CodeForWin32(int code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return code;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return ERROR_PATH_NOT_FOUND;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
    case kWin32DiskQuotaExceeded:
      return kShortWriteCode;
    default:
      if (code >= kFirstDeviceError && code <= kLastDeviceError) {
        return kWriteProtectedCode + (code - kFirstDeviceError);
      }
      return code > kExitSuccess && code <= kHighestStatus && !IsOwnStatus(code)
                 ? code
                 : kGeneralFailureCode;
  }
}

// The Win32 code that an errno number stands for when a Win32 error was
// turned into it (SystemErrorFromWin32), so that its words are the
// system's too.
std::optional<DWORD> Win32CodeForErrno(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case EMFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    default:
      return std::nullopt;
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

int SystemErrorFromWin32(std::uint32_t code) {
  switch (code) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
      return ENOENT;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    default:
      return kWin32ErrorMark | static_cast<int>(code);
  }
}

int LastSystemError() { return SystemErrorFromWin32(::GetLastError()); }

std::optional<int> HostCodeOfSystemError(int system_error) {
  if (IsWin32Error(system_error)) return CodeForWin32(Win32CodeOf(system_error));
  if (const std::optional<int> code = HostCodeOfErrno(system_error)) return code;
  if (const std::optional<DWORD> code = Win32CodeForErrno(system_error)) {
    return CodeForWin32(static_cast<int>(*code));
  }
  return kGeneralFailureCode;
}

std::string SystemErrorText(int system_error) {
  if (!IsWin32Error(system_error)) {
    const std::optional<DWORD> code = Win32CodeForErrno(system_error);
    const std::optional<std::string> words = code ? Win32Words(*code) : std::nullopt;
    return words ? *words : std::strerror(system_error);
  }
  const int code = Win32CodeOf(system_error);
  const std::string named = "Win32 error " + std::to_string(code);
  const std::optional<std::string> words = Win32Words(static_cast<DWORD>(code));
  if (!words) return named;
  // The status carries the code where it is the code's own number.
  return CodeForWin32(code) == code ? *words : *words + " (" + named + ")";
}

bool IsSharingViolation(int system_error) {
  return IsWin32Error(system_error) && Win32CodeOf(system_error) == ERROR_SHARING_VIOLATION;
}

}  // namespace glimrax
