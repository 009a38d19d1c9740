// The file system of the system that the tests run on, for the cases that
// work on real files the same way on every system.
#pragma once

#include <memory>

#include "system/file_system.h"

namespace glimrax::testing {

std::unique_ptr<FileSystem> MakeSystemFileSystem();

}  // namespace glimrax::testing
