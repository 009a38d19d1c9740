// The exit statuses of the program, in one table: the ends of a run that
// have a status of their own, and the codes of failed file operations that
// the host game's platform names, each with what it means and the systems on
// which it occurs. The constants that the program ends with, the help's list
// and the rule that no system error may pass for one of them derive from
// it; the documents are checked against it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace glimrax {

// The two families of systems the program is built for.
enum class SystemFamily : unsigned char { kPosix, kWindows };

// Where a status can occur.
enum class OccursOn : unsigned char { kEverySystem, kPosixOnly, kWindowsOnly };

constexpr bool OccursOnFamily(OccursOn occurs_on, SystemFamily family) {
  switch (occurs_on) {
    case OccursOn::kEverySystem:
      return true;
    case OccursOn::kPosixOnly:
      return family == SystemFamily::kPosix;
    case OccursOn::kWindowsOnly:
      return family == SystemFamily::kWindows;
  }
  return false;
}

enum class StatusKind : unsigned char {
  // An end of the run with a status of its own.
  kRunEnd,
  // The code of a failed file operation, shown in the error line too.
  kFileOperation,
};

struct ExitStatusFacts {
  int status;
  StatusKind kind;
  OccursOn occurs_on;
  // What it means, in a few words: as the help lists it, at most 72
  // characters.
  std::string_view meaning;
};

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRefused = 1;
// As sysexits' EX_TEMPFAIL: nothing was done, and a later run may succeed.
inline constexpr int kExitFolderBusy = 75;
// 128 + SIGTERM's number, as a shell reports a process that SIGTERM ended:
// on Windows the console's closing, a logoff or a shutdown ends a run so.
inline constexpr int kExitEndingEvent = 143;
// Statuses of their own for a run that ends over its data folder's owner,
// beyond every system error number and every 128 + a signal's number, so
// that a script tells them from all else.
inline constexpr int kExitIdentityNotTaken = 200;
inline constexpr int kExitFolderOpenToOthers = 201;
inline constexpr int kExitOutOfMemory = 202;
inline constexpr int kExitKeyboardBreak = 255;

// The host game's platform numbers the first system errors as Win32 still
// does, and the disk device's own failures as 150 + the device's number.
inline constexpr int kFileNotFoundCode = 2;
inline constexpr int kPathNotFoundCode = 3;
inline constexpr int kTooManyOpenFilesCode = 4;
inline constexpr int kAccessDeniedCode = 5;
inline constexpr int kSharingViolationCode = 32;
inline constexpr int kLockViolationCode = 33;
// Codes that do not come from a system error number.
inline constexpr int kShortReadCode = 100;
inline constexpr int kShortWriteCode = 101;
inline constexpr int kWriteProtectedCode = 150;
inline constexpr int kDriveNotReadyCode = 152;
inline constexpr int kGeneralFailureCode = 162;

// In the order of their numbers.
inline constexpr std::array<ExitStatusFacts, 19> kExitStatuses{{
    {kExitSuccess, StatusKind::kRunEnd, OccursOn::kEverySystem,
     "the pass ran to its end, in a dry run too; or help or the version shown"},
    {kExitRefused, StatusKind::kRunEnd, OccursOn::kEverySystem,
     "a usage or data error, or a failed integrity self-check"},
    {kFileNotFoundCode, StatusKind::kFileOperation, OccursOn::kEverySystem, "file not found"},
    {kPathNotFoundCode, StatusKind::kFileOperation, OccursOn::kEverySystem, "path not found"},
    {kTooManyOpenFilesCode, StatusKind::kFileOperation, OccursOn::kEverySystem,
     "too many open files"},
    {kAccessDeniedCode, StatusKind::kFileOperation, OccursOn::kEverySystem, "access denied"},
    {kSharingViolationCode, StatusKind::kFileOperation, OccursOn::kWindowsOnly,
     "another program holds the file open and shares it with no one"},
    {kLockViolationCode, StatusKind::kFileOperation, OccursOn::kWindowsOnly,
     "another program holds a lock on that part of the file"},
    {kExitFolderBusy, StatusKind::kRunEnd, OccursOn::kEverySystem,
     "the data folder stayed locked, or was replaced; nothing was changed"},
    {kShortReadCode, StatusKind::kFileOperation, OccursOn::kEverySystem,
     "a record read came short: the file ends too early"},
    {kShortWriteCode, StatusKind::kFileOperation, OccursOn::kEverySystem,
     "a write could not be completed: the disk is full, or a size limit"},
    {kExitEndingEvent, StatusKind::kRunEnd, OccursOn::kWindowsOnly,
     "the console was closed, or the user logged off, or Windows shut down"},
    {kWriteProtectedCode, StatusKind::kFileOperation, OccursOn::kEverySystem,
     "the disk is write-protected"},
    {kDriveNotReadyCode, StatusKind::kFileOperation, OccursOn::kEverySystem,
     "the drive is not ready"},
    {kGeneralFailureCode, StatusKind::kFileOperation, OccursOn::kEverySystem,
     "a hardware fault, or a system error whose own number is a status here"},
    {kExitIdentityNotTaken, StatusKind::kRunEnd, OccursOn::kPosixOnly,
     "root could not take the identity of the data folder's owner"},
    {kExitFolderOpenToOthers, StatusKind::kRunEnd, OccursOn::kPosixOnly,
     "root's own folder is open to others, or another user's path leads there"},
    {kExitOutOfMemory, StatusKind::kRunEnd, OccursOn::kEverySystem, "memory ran out"},
    {kExitKeyboardBreak, StatusKind::kRunEnd, OccursOn::kEverySystem, "a keyboard break (Ctrl-C)"},
}};

constexpr bool InTheOrderOfTheirNumbers() {
  for (std::size_t i = 1; i < kExitStatuses.size(); ++i) {
    if (kExitStatuses[i - 1].status >= kExitStatuses[i].status) return false;
  }
  return true;
}
static_assert(InTheOrderOfTheirNumbers(), "the statuses in the order of their numbers, each once");

// The disk device's failures, 150 + the device's numbers 0 to 12, of which the
// table names the three that the systems' errors give.
inline constexpr int kFirstDeviceCode = kWriteProtectedCode;
inline constexpr int kLastDeviceCode = kGeneralFailureCode;

// Whether `status` means something of its own on any system: a status in
// the table, or a code of the disk device's failures. A system error whose
// own number is one of these must not be reported by that number.
constexpr bool IsOwnStatus(int status) {
  if (status >= kFirstDeviceCode && status <= kLastDeviceCode) return true;
  return status != kExitSuccess &&
         std::ranges::any_of(kExitStatuses, [status](const ExitStatusFacts& facts) {
           return facts.status == status;
         });
}

}  // namespace glimrax
