#include "gamefiles/io_failure.h"

#include "gamefiles/system_error.h"

namespace glimrax {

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
