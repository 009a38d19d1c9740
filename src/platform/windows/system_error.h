// The one place where a Win32 error code becomes the program's error: its
// kind, with the code kept for the system's words.
#pragma once

#include <cstdint>

#include "system/system_error.h"

namespace glimrax {

// The error that the Win32 code `code` names; no error for ERROR_SUCCESS.
SystemError WindowsError(std::uint32_t code);

// WindowsError of the calling thread's last failed Win32 call.
SystemError LastWindowsError();

}  // namespace glimrax
