/*
 * Gives tests a new POSIX file system, owned by the caller.
 */
#include "system_file_system.h"

#include "platform/posix/file_system.h"

namespace glimrax::testing {

std::unique_ptr<FileSystem> MakeSystemFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace glimrax::testing
