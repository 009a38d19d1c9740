// The keyboard break on POSIX is SIGINT. SIGPIPE is ignored beside it, so
// that a console on a closed pipe never stops a run.
#include "system/keyboard_break.h"

#include <csignal>

namespace glimrax {
namespace {

EventFlag g_break_requested{0};

void NoteBreak(int /*signal_number*/) { g_break_requested = 1; }

}  // namespace

void InstallKeyboardBreak() {
  ::signal(SIGPIPE, SIG_IGN);

  // One call sets the handler and tells what stood before it. A run started
  // with the break ignored (in the background of a script) ignores it
  // again, and a break that came meanwhile is forgotten.
  struct sigaction action {};
  action.sa_handler = NoteBreak;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  struct sigaction before {};
  ::sigaction(SIGINT, &action, &before);
  if (before.sa_handler == SIG_IGN) {
    ::sigaction(SIGINT, &before, nullptr);
    g_break_requested = 0;
  }
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  ::sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
}

const EventFlag* KeyboardBreakFlag() { return &g_break_requested; }

}  // namespace glimrax
