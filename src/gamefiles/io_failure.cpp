#include "gamefiles/io_failure.h"

#include "system/system_error.h"

namespace glimrax {

int CodeForSystemError(const SystemError& error) {
  if (const std::optional<int> code = CodeOfKind(error.kind)) return *code;
  return CodeOfUnnamedError(error.native);
}

IoFailure SystemFailure(const SystemError& error, HostFile file, FileOperation operation) {
  return IoFailure{CodeForSystemError(error), file, operation, error};
}

IoStatus TransferStatus(const TransferResult& transfer, std::size_t wanted, HostFile file,
                        FileOperation operation) {
  if (!transfer.error.ok()) return SystemFailure(transfer.error, file, operation);
  if (transfer.count < wanted) {
    const int code = operation == FileOperation::kWrite ? kShortWriteCode : kShortReadCode;
    return IoFailure{code, file, operation};
  }
  return {};
}

}  // namespace glimrax
