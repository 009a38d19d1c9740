#include "gamefiles/io_failure.h"

#include <csignal>

#include "gamefiles/system_error.h"

namespace glimrax {
namespace {

// What a shell reports for a run that SIGTERM ends, and what a Windows run
// ends with at a console close, a logoff or a shutdown.
constexpr int kEndedFromOutsideStatus = 128 + SIGTERM;

}  // namespace

bool IsOwnStatus(int code) {
  return code == 0 || code == 1 || (code >= 2 && code <= 5) || code == 75 ||
         code == kShortReadCode || code == kShortWriteCode ||
         (code >= kWriteProtectedCode && code <= kGeneralFailureCode) ||
         code == kEndedFromOutsideStatus || code == 200 || code == 201 || code == 202 ||
         code == 255;
}

int CodeForSystemError(int system_error) {
  return HostCodeOfSystemError(system_error)
      .value_or(IsOwnStatus(system_error) ? kGeneralFailureCode : system_error);
}

IoFailure SystemFailure(int system_error, HostFile file, FileOperation operation) {
  return IoFailure{CodeForSystemError(system_error), file, operation, system_error};
}

IoStatus TransferStatus(const TransferResult& transfer, std::size_t wanted, HostFile file,
                        FileOperation operation) {
  if (transfer.error != 0) return SystemFailure(transfer.error, file, operation);
  if (transfer.count < wanted) {
    const int code = operation == FileOperation::kWrite ? kShortWriteCode : kShortReadCode;
    return IoFailure{code, file, operation};
  }
  return {};
}

}  // namespace glimrax
