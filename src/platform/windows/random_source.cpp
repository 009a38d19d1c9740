// The system's random source on Windows: the system's preferred generator
// through BCryptGenRandom, which needs no opened algorithm.
#include <windows.h>

#include "draws/system_random_source.h"
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>
#include <winternl.h>

#include "platform/windows/system_error.h"

namespace glimrax {

SystemError SystemRandomSource::Refill() {
  const NTSTATUS status = ::BCryptGenRandom(
      nullptr, batch_.data(), static_cast<ULONG>(batch_.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (!BCRYPT_SUCCESS(status)) return WindowsError(::RtlNtStatusToDosError(status));
  used_ = 0;
  return {};
}

}  // namespace glimrax
