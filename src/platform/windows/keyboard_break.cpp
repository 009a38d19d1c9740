// The keyboard break on Windows: Ctrl-C and Ctrl-Break, which the console
// reports on a thread of its own. The handler only notes the break; the
// console acts on it at the end of its next write, as on every system.
#include "console/keyboard_break.h"

#include <windows.h>

#include <csignal>

namespace glimrax {
namespace {

volatile std::sig_atomic_t g_break = 0;

BOOL WINAPI NoteBreak(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  g_break = 1;
  return TRUE;
}

}  // namespace

void InstallKeyboardBreak() { ::SetConsoleCtrlHandler(NoteBreak, TRUE); }

const volatile std::sig_atomic_t* KeyboardBreakFlag() { return &g_break; }

}  // namespace glimrax
