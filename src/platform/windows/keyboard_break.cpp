// The keyboard break on Windows: Ctrl-C and Ctrl-Break. The handler only
// notes the break; the console acts on it at the end of its next write, as
// on every system. A run started with Ctrl-C ignored (a new process group)
// gets no Ctrl-C from the system, as a background job gets no SIGINT.
#include "system/keyboard_break.h"

#include <windows.h>

#include "platform/windows/console_events.h"

namespace glimrax {
namespace {

ConsoleEventNote g_break;

BOOL WINAPI HandleBreak(DWORD event) { return NoteKeyboardBreakEvent(event) ? TRUE : FALSE; }

}  // namespace

bool NoteKeyboardBreakEvent(unsigned long event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return false;
  g_break.Note(1);
  return true;
}

void InstallKeyboardBreak() { ::SetConsoleCtrlHandler(HandleBreak, TRUE); }

const EventFlag* KeyboardBreakFlag() { return g_break.Flag(); }

}  // namespace glimrax
