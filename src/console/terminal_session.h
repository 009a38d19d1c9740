// Where console text goes for this run. With a controlling terminal it goes
// there, never to standard output, so redirecting the program's output
// neither captures nor hides it; without one it goes to standard error as
// plain text. The terminal's settings are put back at every exit.
#pragma once

namespace glimrax {

struct ConsoleDevice {
  int fd = 2;
  bool is_terminal = false;
  // The terminal scrolls by itself, so only its width matters to the console.
  int columns = 80;
};

// Opens /dev/tty when there is one. On a terminal, as the foreground job,
// turns off the echo of control characters for the run (the terminal's own
// "^C" would move the cursor behind the console's back) and arranges for the
// settings to come back when a terminating signal ends the process.
ConsoleDevice OpenConsoleDevice();

// True when this process's group is the terminal's foreground job, the one
// whose keys the terminal reads and whose settings it holds.
bool HoldsTerminalForeground(int fd);

// Resets the terminal's colour state (cells keep their colours) and puts its
// settings back. Safe to call more than once and from a signal handler.
void RestoreTerminal();

}  // namespace glimrax
