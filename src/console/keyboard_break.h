// The keyboard break is SIGINT. Its handler only notes it; the console acts
// on it at the end of its next write.
#pragma once

#include <csignal>

namespace glimrax {

// Installs the SIGINT handler and unblocks SIGINT, so that a break pending
// at start is noted at once. A SIGINT ignored at start stays ignored, as for
// any background job. Also ignores SIGPIPE, so that a console on a closed
// pipe never stops a run.
void InstallKeyboardBreak();

// Non-zero once a break has been noted.
const volatile std::sig_atomic_t* KeyboardBreakFlag();

}  // namespace glimrax
