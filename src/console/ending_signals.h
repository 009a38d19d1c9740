// The signals that end a run from outside: SIGTERM (the system or an
// operator stopping it), SIGHUP (the terminal gone) and SIGQUIT. Before such
// a signal takes its course, the console text held back for a file or pipe
// is written out and the terminal put back, neither of which may hold the
// signal off for long.
#pragma once

namespace glimrax {

// Installs the handler for each of the signals that is not ignored at start.
void InstallEndingSignals();

// Puts the terminal back without waiting and ends the process by the
// default action of `signal_number`, as if the handler had never been there.
[[noreturn]] void EndBySignal(int signal_number);

}  // namespace glimrax
