// The one place where a POSIX system's error number becomes the program's
// error: its kind, with the number kept for the system's words.
#pragma once

#include "system/system_error.h"

namespace glimrax {

// The error that the errno number `error_number` names; no error for 0.
SystemError PosixError(int error_number);

// PosixError of the calling thread's errno, as the last failed call left it.
SystemError LastPosixError();

}  // namespace glimrax
