// The events that end a run from outside on Windows (the console closed, a
// logoff, a shutdown) take the system's default course for now: the process
// ends where it is.
#include <windows.h>

#include "console/ending_signals.h"

namespace glimrax {

void InstallEndingSignals() {}

[[noreturn]] void EndBySignal(int signal_number) {
  ::ExitProcess(static_cast<UINT>(128 + signal_number));
}

}  // namespace glimrax
