// Console bytes are written with no failure of their own: a console that is
// gone (a closed pipe, a hung-up terminal) must never stop a run.
#pragma once

#include <string_view>

namespace glimrax {

// Writes all of `bytes` to `fd`, going on after interruptions and partial
// writes; gives up silently on any error.
void WriteAll(int fd, std::string_view bytes);

}  // namespace glimrax
