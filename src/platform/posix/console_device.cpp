#include "system/console_device.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <string>
#include <string_view>

#include "console/terminal_screen.h"
#include "system/standard_streams.h"

namespace glimrax {
namespace {

constexpr char kResetColours[] = "\x1b[0m";

// Set once before any handler can run; read by RestoreTerminal only.
int g_terminal_fd = -1;
bool g_reset_colours = false;
bool g_settings_saved = false;
termios g_saved_settings{};
volatile std::sig_atomic_t g_restored = 0;

// The character set of the operator's locale, asked for once and put back,
// so that nothing else in the program depends on the locale.
bool LocaleUsesUtf8() {
  const char* const current = std::setlocale(LC_CTYPE, nullptr);
  const std::string program_locale = current != nullptr ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    utf8 = std::string_view(::nl_langinfo(CODESET)) == "UTF-8";
  }
  std::setlocale(LC_CTYPE, program_locale.c_str());
  return utf8;
}

// True when this process's group is the terminal's foreground job, the one
// whose keys the terminal reads and whose settings it holds.
bool HoldsTerminalForeground(int fd) { return ::tcgetpgrp(fd) == ::getpgrp(); }

void Restore(bool may_wait) {
  if (g_terminal_fd < 0 || g_restored != 0) return;
  g_restored = 1;
  // A terminal whose output is stopped (Ctrl-S) takes nothing: at a signal
  // the reset is left out rather than waited for.
  pollfd room{g_terminal_fd, POLLOUT, 0};
  if (g_reset_colours && (may_wait || ::poll(&room, 1, 0) == 1)) {
    [[maybe_unused]] const ssize_t ignored =
        ::write(g_terminal_fd, kResetColours, sizeof kResetColours - 1);
  }
  // A run put into the background since it started would be stopped by the
  // terminal (SIGTTOU) for the attempt, for good; the settings belong to the
  // job in the foreground by then.
  if (g_settings_saved && HoldsTerminalForeground(g_terminal_fd)) {
    ::tcsetattr(g_terminal_fd, TCSANOW, &g_saved_settings);
  }
}

}  // namespace

ConsoleDevice OpenConsoleDevice(bool plain_text) {
  ConsoleDevice device;
  const int fd = kStandardError;
  if (::isatty(fd) == 0) return device;

  device.is_terminal = true;
  device.sequences = !plain_text;
  device.utf8 = LocaleUsesUtf8();
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) device.columns = size.ws_col;

  g_terminal_fd = fd;
  g_reset_colours = device.sequences;
  // A background job leaves the settings to the job in the foreground: the
  // terminal would stop it with SIGTTOU for the attempt.
  termios settings{};
  if (HoldsTerminalForeground(fd) && ::tcgetattr(fd, &settings) == 0) {
    g_saved_settings = settings;
    g_settings_saved = true;
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
    ::tcsetattr(fd, TCSANOW, &settings);
  }
  return device;
}

std::unique_ptr<TextScreen> MakeTerminalScreen(const ConsoleDevice& device) {
  return std::make_unique<TerminalScreen>(kStandardError, device.columns,
                                          TerminalStyle{device.sequences, device.utf8});
}

// A background job that flushed the keys would be stopped by the terminal
// with SIGTTOU.
void DiscardKeysTypedAhead() {
  if (g_terminal_fd >= 0 && HoldsTerminalForeground(g_terminal_fd)) {
    ::tcflush(g_terminal_fd, TCIFLUSH);
  }
}

void RestoreTerminal() { Restore(true); }

void RestoreTerminalAtSignal() { Restore(false); }

}  // namespace glimrax
