// The one way the POSIX tree goes on after a call that a signal interrupted
// before it did anything (EINTR): the call is made again.
#pragma once

#include <cerrno>

namespace glimrax {

// The result of `call` (a system call's wrapper that gives -1 and sets
// errno on failure), made again for as long as a signal interrupts it.
template <typename Call>
auto RetryOnInterrupt(Call call) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace glimrax
