/*
 * Installs a new-handler that ends the process when operator new cannot get memory; as it does not
 * return, the allocation is neither retried nor reported by an exception.
 */
#include "run/out_of_memory.h"

#include <cstdlib>
#include <new>

#include "console/held_text.h"
#include "system/console_device.h"
#include "system/exit_statuses.h"
#include "system/standard_streams.h"

namespace glimrax {
namespace {

constexpr char kOutOfMemoryLine[] =
    "\r\nError: out of memory; the run ends here, and what it wrote so far stays written.\r\n";

// Allocates nothing: every step writes what is already there.
[[noreturn]] void EndRunOutOfMemory() {
  WriteOutKeptText();
  WriteAllInAHurry(kStandardError, kOutOfMemoryLine);
  RestoreTerminalAtSignal();
  // Runs no destructors or atexit handlers, which might allocate again.
  std::_Exit(kExitOutOfMemory);
}

}  // namespace

void EndRunWhenMemoryRunsOut() { std::set_new_handler(EndRunOutOfMemory); }

}  // namespace glimrax
