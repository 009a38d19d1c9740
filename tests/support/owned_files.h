// For the tests that run the program as the owner of a data folder: files
// made by the test (as root) given to that user.
#pragma once

#include <sys/types.h>

#include <string>

namespace glimrax::testing {

// Gives `path` and everything below it to `owner` (user and group), links
// themselves included.
void GiveTo(const std::string& path, uid_t owner);

}  // namespace glimrax::testing
