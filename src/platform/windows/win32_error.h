// How a Win32 error code travels where the program keeps a system error: the
// few conditions that the program acts on by their errno number (a name not
// found, taken, or too many open files) become that number, and every other
// code keeps its own, marked so that it is told from an errno number.
#pragma once

#include <cstdint>

namespace glimrax {

inline constexpr int kWin32ErrorMark = 1 << 24;

// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers do not name.
inline constexpr std::uint32_t kWin32DiskQuotaExceeded = 1295;

int SystemErrorFromWin32(std::uint32_t code);

// The system error of the calling thread's last failed Win32 call.
int LastSystemError();

inline bool IsWin32Error(int system_error) { return (system_error & kWin32ErrorMark) != 0; }

inline int Win32CodeOf(int system_error) { return system_error & ~kWin32ErrorMark; }

}  // namespace glimrax
