#include "platform/windows/random_source.h"

#include <windows.h>
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>
#include <winternl.h>

#include "platform/windows/system_error.h"

namespace glimrax {

SystemError WindowsRandomSource::Fill(std::span<unsigned char, kBatchBytes> batch) {
  const NTSTATUS status = ::BCryptGenRandom(nullptr, batch.data(), static_cast<ULONG>(batch.size()),
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (!BCRYPT_SUCCESS(status)) return WindowsError(::RtlNtStatusToDosError(status));
  return {};
}

}  // namespace glimrax
