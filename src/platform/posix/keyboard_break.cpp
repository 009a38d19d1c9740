// The keyboard break on POSIX is SIGINT.
#include "system/keyboard_break.h"

#include <csignal>

#include "platform/posix/signal_handlers.h"

namespace glimrax {
namespace {

EventFlag g_break_requested{0};

void NoteBreak(int /*signal_number*/) { g_break_requested = 1; }

}  // namespace

void InstallKeyboardBreak() {
  struct sigaction action {};
  action.sa_handler = NoteBreak;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // A run started with the break ignored (in the background of a script)
  // ignores it again, and a break that came meanwhile is forgotten.
  if (!HandleUnlessIgnored(SIGINT, action)) g_break_requested = 0;
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  ::sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
}

const EventFlag* KeyboardBreakFlag() { return &g_break_requested; }

}  // namespace glimrax
