// The console's events reach a Windows program on a thread of the system's
// own, never on the run's: what their handlers note is handed over through
// an atomic, and the run reads it where it reads a signal's note on other
// systems.
#pragma once

#include <csignal>

#include "system/event_flag.h"

namespace glimrax {

// A note from a console event's thread, read by the run as the flag that
// the console takes.
class ConsoleEventNote {
 public:
  // Notes `value` unless something is noted already: the first event counts.
  void Note(std::sig_atomic_t value) {
    std::sig_atomic_t none = 0;
    value_.compare_exchange_strong(none, value);
  }
  const EventFlag* Flag() const { return &value_; }

 private:
  EventFlag value_{0};
};

// What the handlers do with an event on the system's thread, apart from
// their wait: true when the event is theirs. Ctrl-C and Ctrl-Break are the
// keyboard break; closing the console, logging off and shutting down end the
// run as SIGTERM does elsewhere.
bool NoteKeyboardBreakEvent(unsigned long event);
bool NoteEndingEvent(unsigned long event);

}  // namespace glimrax
