// The one way the POSIX tree sets a handler of its own for a signal.
#pragma once

#include <csignal>

namespace glimrax {

// Sets `action` for `signal_number`, unless the run was started with the
// signal ignored (a background job of a script, nohup): that signal it
// ignores again. One call sets the handler and tells what stood before it.
// True when the handler stands.
bool HandleUnlessIgnored(int signal_number, const struct sigaction& action);

}  // namespace glimrax
