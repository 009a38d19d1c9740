/*
 * Opens the controlling terminal for console text and puts its colours and settings back
 * afterwards. OpenConsoleDevice records the descriptor and, in the foreground, the original
 * settings before installing the signal handlers, because RestoreTerminal works from those
 * globals. The first RestoreTerminal call on an open terminal does the work; g_restored makes
 * later ones return at once.
 */
#include "console/terminal_session.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <csignal>

namespace glimrax {
namespace {

constexpr char kResetColours[] = "\x1b[0m";

// Set once before any handler can run; read by RestoreTerminal only.
int g_terminal_fd = -1;
bool g_settings_saved = false;
termios g_saved_settings{};
volatile std::sig_atomic_t g_restored = 0;

constexpr std::array<int, 3> kTerminatingSignals = {SIGTERM, SIGHUP, SIGQUIT};

// The signal stays blocked while its handler runs, so the raised one takes its default action on
// return and the parent sees a death by that signal.
void RestoreAndDie(int signal_number) {
  RestoreTerminal();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void RestoreOnTerminatingSignals() {
  for (const int signal_number : kTerminatingSignals) {
    struct sigaction current {};
    ::sigaction(signal_number, nullptr, &current);
    // A signal ignored from the start, such as SIGHUP under nohup, stays ignored.
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RestoreAndDie;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

ConsoleDevice OpenConsoleDevice() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Without a controlling terminal the defaults stand: descriptor 2, not a terminal.
  if (fd < 0) return ConsoleDevice{};

  ConsoleDevice device{fd, true, 80};
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) device.columns = size.ws_col;

  g_terminal_fd = fd;
  // A background job leaves the settings to the job in the foreground: the
  // terminal would stop it with SIGTTOU for the attempt.
  termios settings{};
  if (HoldsTerminalForeground(fd) && ::tcgetattr(fd, &settings) == 0) {
    g_saved_settings = settings;
    g_settings_saved = true;
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
    ::tcsetattr(fd, TCSANOW, &settings);
  }
  RestoreOnTerminatingSignals();
  return device;
}

bool HoldsTerminalForeground(int fd) { return ::tcgetpgrp(fd) == ::getpgrp(); }

void RestoreTerminal() {
  if (g_terminal_fd < 0 || g_restored != 0) return;
  g_restored = 1;
  [[maybe_unused]] const ssize_t ignored =
      ::write(g_terminal_fd, kResetColours, sizeof kResetColours - 1);
  if (g_settings_saved) ::tcsetattr(g_terminal_fd, TCSANOW, &g_saved_settings);
}

}  // namespace glimrax
