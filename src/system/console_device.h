// Where console text goes for this run: standard error, as the diagnostics
// of every Unix tool, never standard output, so redirecting the program's
// output neither captures nor hides it. On a terminal the console renders
// for it (colours, code page 437 glyphs, its own wrapping), unless the
// operator asks for plain text (NO_COLOR, TERM=dumb); anywhere else it is
// plain text. The terminal's settings are put back at the end of the run.
#pragma once

namespace glimrax {

struct ConsoleDevice {
  int fd = 2;
  bool is_terminal = false;
  // The terminal scrolls by itself, so only its width matters to the console.
  int columns = 80;
  // Colour and cursor sequences; off with NO_COLOR set (no-color.org) or
  // TERM=dumb.
  bool sequences = true;
  // Glyphs in UTF-8; with a locale of another character set, printable ASCII
  // only, since the terminal would take other bytes for its own characters
  // or controls.
  bool utf8 = true;
};

// Looks at standard error. On a terminal, as the foreground job, turns off
// the echo of control characters for the run (the terminal's own "^C" would
// move the cursor behind the console's back).
ConsoleDevice OpenConsoleDevice();

// True when this process's group is the terminal's foreground job, the one
// whose keys the terminal reads and whose settings it holds.
bool HoldsTerminalForeground(int fd);

// Throws away the keys typed ahead on the terminal `fd`, in the foreground
// only: they belong to the foreground job.
void DiscardKeysTypedAhead(int fd);

// Resets the terminal's colour state (cells keep their colours) and, in the
// foreground, puts its settings back. Safe to call more than once.
void RestoreTerminal();

// The same from a signal handler: never waits for a terminal that takes no
// output.
void RestoreTerminalAtSignal();

}  // namespace glimrax
