// The source of a keyboard break, one implementation per system. Its handler
// only notes the break; the console acts on it at the end of its next write.
#pragma once

#include "system/event_flag.h"

namespace glimrax {

// Starts noting breaks, so that one pending at start is noted at once. A
// break that the run was started to ignore stays ignored, as for any
// background job. Writes to a console that has gone away never stop a run.
void InstallKeyboardBreak();

// Non-zero once a break has been noted.
const EventFlag* KeyboardBreakFlag();

}  // namespace glimrax
