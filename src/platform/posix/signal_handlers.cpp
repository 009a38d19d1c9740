/*
 * Installs the handler first, then puts the former action back if that was SIG_IGN.
 */
#include "platform/posix/signal_handlers.h"

namespace glimrax {

bool HandleUnlessIgnored(int signal_number, const struct sigaction& action) {
  struct sigaction before {};
  ::sigaction(signal_number, &action, &before);
  if (before.sa_handler != SIG_IGN) return true;
  ::sigaction(signal_number, &before, nullptr);
  return false;
}

}  // namespace glimrax
