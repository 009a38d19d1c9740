/*
 * Turns SIGINT into a flag for the console to poll, and ignores SIGPIPE.
 */
#include "console/keyboard_break.h"

namespace glimrax {
namespace {

volatile std::sig_atomic_t g_break_requested = 0;

void NoteBreak(int /*signal_number*/) { g_break_requested = 1; }

}  // namespace

void InstallKeyboardBreak() {
  ::signal(SIGPIPE, SIG_IGN);

  struct sigaction current {};
  ::sigaction(SIGINT, nullptr, &current);
  if (current.sa_handler != SIG_IGN) {
    struct sigaction action {};
    action.sa_handler = NoteBreak;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
  }
  // Unblocked only after the handler is in place: a SIGINT already pending would otherwise take
  // its default action and kill the run.
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  ::sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
}

const volatile std::sig_atomic_t* KeyboardBreakFlag() { return &g_break_requested; }

}  // namespace glimrax
