// The signals that end a run from outside on POSIX: SIGTERM (the system or
// an operator stopping it), SIGHUP (the terminal gone) and SIGQUIT. The run
// ends at last by the signal's default action.
#include "system/ending_events.h"

#include <unistd.h>

#include <array>
#include <csignal>

#include "platform/posix/signal_handlers.h"
#include "system/console_device.h"

namespace glimrax {
namespace {

constexpr std::array<int, 3> kEndingSignals = {SIGTERM, SIGHUP, SIGQUIT};

// Until every handler stands and each signal that the run was started with
// ignored is ignored again, a signal that comes is only noted in its place;
// once that is settled, the first one that came is the run's to act on.
volatile std::sig_atomic_t g_settled = 0;
std::array<volatile std::sig_atomic_t, kEndingSignals.size()> g_noted{};
EventFlag g_ending_signal{0};
// Set once the run is done: a signal then ends it from the handler. An
// atomic, so that its store comes before the run's last look at the flag.
EventFlag g_at_once{0};

std::size_t PlaceOf(int signal_number) {
  std::size_t place = 0;
  while (place + 1 < kEndingSignals.size() && kEndingSignals[place] != signal_number) ++place;
  return place;
}

void NoteEndingSignal(int signal_number) {
  if (g_settled == 0) {
    g_noted[PlaceOf(signal_number)] = 1;
    return;
  }
  // The first signal counts: a SIGQUIT after a SIGTERM must not turn a stop
  // into a core dump.
  if (g_ending_signal == 0) g_ending_signal = signal_number;
  if (g_at_once != 0) EndBySignal(g_ending_signal);
}

}  // namespace

void InstallEndingEvents() {
  struct sigaction action {};
  action.sa_handler = NoteEndingSignal;
  sigemptyset(&action.sa_mask);
  for (const int other : kEndingSignals) sigaddset(&action.sa_mask, other);
  // No SA_RESTART: a write blocked on a full pipe or a stopped terminal
  // returns, so that the run can finish its last words in a hurry.
  action.sa_flags = 0;
  std::array<bool, kEndingSignals.size()> handled{};
  for (std::size_t place = 0; place < kEndingSignals.size(); ++place) {
    handled[place] = HandleUnlessIgnored(kEndingSignals[place], action);
  }
  g_settled = 1;
  for (std::size_t place = 0; place < kEndingSignals.size(); ++place) {
    if (handled[place] && g_noted[place] != 0 && g_ending_signal == 0) {
      g_ending_signal = kEndingSignals[place];
    }
  }
}

const EventFlag* EndingEventFlag() { return &g_ending_signal; }

void ActOnEndingEventsAtOnce() {
  g_at_once = 1;
  if (const int signal_number = g_ending_signal; signal_number != 0) EndBySignal(signal_number);
}

void EndBySignal(int signal_number) {
  RestoreTerminalAtSignal();
  ::signal(signal_number, SIG_DFL);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  // Unblocked, the signal sent to the process itself takes its course
  // before kill returns.
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::kill(::getpid(), signal_number);
  // A default action that does not end the process cannot be one of these.
  ::_exit(128 + signal_number);
}

}  // namespace glimrax
