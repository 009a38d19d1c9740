#include "system/system_error.h"

#include <cstring>

namespace glimrax {

std::optional<int> HostCodeOfSystemError(int system_error) { return HostCodeOfErrno(system_error); }

std::string SystemErrorText(int system_error) { return std::strerror(system_error); }

bool IsSharingViolation(int /*system_error*/) { return false; }

}  // namespace glimrax
