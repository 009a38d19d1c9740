// The console device on Windows, for now the plain text of a file or a pipe
// on standard error in every case: the Windows console with its colours
// takes the place of the terminal later.
#include "console/terminal_session.h"

namespace glimrax {

ConsoleDevice OpenConsoleDevice() { return ConsoleDevice{2, false, 80, false, false}; }

bool HoldsTerminalForeground(int /*fd*/) { return false; }

void RestoreTerminal() {}

void RestoreTerminalAtSignal() {}

}  // namespace glimrax
