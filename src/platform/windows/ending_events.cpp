// The events that end a run from outside on Windows (the console closed, a
// logoff, a shutdown) take the system's default course for now: the process
// ends where it is, and no ending is ever noted for the console to act on.
#include <windows.h>

#include <csignal>

#include "console/ending_signals.h"

namespace glimrax {
namespace {

volatile std::sig_atomic_t g_ending = 0;

}  // namespace

void InstallEndingSignals() {}

const volatile std::sig_atomic_t* EndingSignalFlag() { return &g_ending; }

[[noreturn]] void EndBySignal(int signal_number) {
  ::ExitProcess(static_cast<UINT>(128 + signal_number));
}

}  // namespace glimrax
