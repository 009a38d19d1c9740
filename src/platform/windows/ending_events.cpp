// The events that end a run from outside on Windows: the console closed, a
// logoff, a shutdown. They stand for SIGTERM: noted as it, acted on where
// the console acts on a break (between two players, during the lock's wait),
// and the run then ends with SIGTERM's status as a shell reports it (143).
// The system ends the process as soon as the handler returns, so the
// handler waits instead, and the run ends the process itself; the system
// still ends it after its grace time (about five seconds).
#include "system/ending_events.h"

#include <windows.h>

#include <csignal>

#include "platform/windows/console_events.h"
#include "system/console_device.h"

namespace glimrax {
namespace {

ConsoleEventNote g_ending;

BOOL WINAPI HandleEnding(DWORD event) {
  if (!NoteEndingEvent(event)) return FALSE;
  ::Sleep(INFINITE);
  return TRUE;
}

}  // namespace

bool NoteEndingEvent(unsigned long event) {
  if (event != CTRL_CLOSE_EVENT && event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT) {
    return false;
  }
  g_ending.Note(SIGTERM);
  return true;
}

void InstallEndingEvents() { ::SetConsoleCtrlHandler(HandleEnding, TRUE); }

const EventFlag* EndingEventFlag() { return g_ending.Flag(); }

void ActOnEndingEventsAtOnce() {
  if (const int signal_number = *g_ending.Flag(); signal_number != 0) EndBySignal(signal_number);
}

[[noreturn]] void EndBySignal(int signal_number) {
  RestoreTerminalAtSignal();
  ::ExitProcess(static_cast<UINT>(128 + signal_number));
}

}  // namespace glimrax
