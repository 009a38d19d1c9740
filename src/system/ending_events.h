// The source of an ending event, one implementation per system: whatever
// ends a run from outside (the system or an operator stopping it, the
// terminal or the console gone), a signal on POSIX, a console event on
// Windows. Like the keyboard break, such an event is only noted when it
// comes, as the number of the signal that ends the process so (SIGTERM's
// for a Windows event); the console acts on it where it acts on a break (at
// the end of a write, while the run waits for the data folder's lock, and
// in the pass only between two players), so that no player is left told and
// logged but not written back. The run then writes out its console text,
// puts the terminal back and ends as the signal would have ended it without
// a handler.
#pragma once

#include "system/event_flag.h"

namespace glimrax {

// Starts noting each ending event that the run was not started to ignore.
void InstallEndingEvents();

// The signal of the event that came and is not yet acted on, or 0. Console
// writes hurry once it is set: a reader who never reads must not hold the
// run's end off.
const EventFlag* EndingEventFlag();

// Puts the terminal back without waiting and ends the process as
// `signal_number` would have ended it, as if the handler had never been there.
[[noreturn]] void EndBySignal(int signal_number);

// For the end of a run whose work is done and whose console text is out:
// ends the process by the first ending event that came, if one did. On
// POSIX one that comes from now on ends it at once, from its handler, so
// that no signal that reaches the run is lost after its last look at the
// flag; on Windows the handler's wait stands as before.
void ActOnEndingEventsAtOnce();

}  // namespace glimrax
