// The signals that end a run from outside: SIGTERM (the system or an
// operator stopping it), SIGHUP (the terminal gone) and SIGQUIT. Like the
// keyboard break, such a signal is only noted when it comes; the console
// acts on it where it acts on a break (at the end of a write, while the
// run waits for the data folder's lock, and in the pass only between two
// players), so that no player is left told and logged but not written
// back. The run then writes out its console text, puts the terminal back
// and ends by the signal's default action, as if it had had no handler.
#pragma once

#include <csignal>

namespace glimrax {

// Installs the handler for each of the signals that is not ignored at start.
void InstallEndingSignals();

// The signal that came and is not yet acted on, or 0. Console writes hurry
// once it is set: a reader who never reads must not hold the run's end off.
const volatile std::sig_atomic_t* EndingSignalFlag();

// Puts the terminal back without waiting and ends the process by the
// default action of `signal_number`, as if the handler had never been there.
[[noreturn]] void EndBySignal(int signal_number);

}  // namespace glimrax
