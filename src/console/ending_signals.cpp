#include "console/ending_signals.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "console/held_text.h"
#include "console/terminal_session.h"

namespace glimrax {
namespace {

constexpr std::array<int, 3> kEndingSignals = {SIGTERM, SIGHUP, SIGQUIT};

void EndRunOnSignal(int signal_number) {
  const int interrupted_errno = errno;
  // The text being written out by the run itself when the signal came is
  // finished there, which then ends the run.
  if (!WriteOutHeldTextAtSignal(signal_number)) {
    errno = interrupted_errno;
    return;
  }
  EndBySignal(signal_number);
}

}  // namespace

void InstallEndingSignals() {
  for (const int signal_number : kEndingSignals) {
    struct sigaction current {};
    ::sigaction(signal_number, nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = EndRunOnSignal;
    sigemptyset(&action.sa_mask);
    for (const int other : kEndingSignals) sigaddset(&action.sa_mask, other);
    // No SA_RESTART: a write blocked on a full pipe returns, so that the run
    // can finish its last words in a hurry.
    action.sa_flags = 0;
    ::sigaction(signal_number, &action, nullptr);
  }
}

void EndBySignal(int signal_number) {
  RestoreTerminalAtSignal();
  ::signal(signal_number, SIG_DFL);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  // Unblocked (a handler runs with its signal blocked), the signal sent to
  // the process itself takes its course before kill returns.
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::kill(::getpid(), signal_number);
  // A default action that does not end the process cannot be one of these.
  ::_exit(128 + signal_number);
}

}  // namespace glimrax
