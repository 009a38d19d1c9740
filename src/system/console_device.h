// Where console text goes for this run: standard error, as the diagnostics
// of every Unix tool, never standard output, so redirecting the program's
// output neither captures nor hides it. On a terminal (a Windows console
// too) the console renders for it (colours, code page 437 glyphs, its own
// wrapping), unless the operator asks for plain text; anywhere else it is
// plain text. The terminal's settings are put back at the end of the run.
#pragma once

#include <memory>

#include "system/text_screen.h"

namespace glimrax {

struct ConsoleDevice {
  bool is_terminal = false;
  // The terminal scrolls by itself, so only its width matters to the console.
  int columns = 80;
  // Colour and cursor sequences; off when the operator asks for plain text.
  bool sequences = true;
  // Glyphs in UTF-8; with a locale of another character set, printable ASCII
  // only, since the terminal would take other bytes for its own characters
  // or controls.
  bool utf8 = true;
};

// Looks at standard error. On a terminal, as the foreground job, turns off
// the echo of control characters for the run (the terminal's own "^C" would
// move the cursor behind the console's back). With `plain_text` (the
// operator's wish, console/plain_text.h) a terminal gets no sequences.
ConsoleDevice OpenConsoleDevice(bool plain_text);

// The screen of the terminal that `device` found: the system's rendering
// for it (the terminal's sequences on POSIX, the console's screen buffer on
// Windows). REQUIRES: device.is_terminal.
std::unique_ptr<TextScreen> MakeTerminalScreen(const ConsoleDevice& device);

// Throws away the keys typed ahead on the console's terminal, in the
// foreground only: they belong to the foreground job.
void DiscardKeysTypedAhead();

// Resets the terminal's colour state (cells keep their colours) and, in the
// foreground, puts its settings back. Safe to call more than once.
void RestoreTerminal();

// The same from a signal handler: never waits for a terminal that takes no
// output.
void RestoreTerminalAtSignal();

}  // namespace glimrax
