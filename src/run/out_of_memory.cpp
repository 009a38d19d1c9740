#include "run/out_of_memory.h"

#include <cstdlib>
#include <new>

#include "console/held_text.h"
#include "console/terminal_session.h"
#include "console/write_all.h"
#include "gamefiles/exit_statuses.h"

namespace glimrax {
namespace {

constexpr char kOutOfMemoryLine[] =
    "\r\nError: out of memory; the run ends here, and what it wrote so far stays written.\r\n";

// Allocates nothing: every step writes what is already there.
[[noreturn]] void EndRunOutOfMemory() {
  WriteOutKeptText();
  WriteAllInAHurry(kStandardError, kOutOfMemoryLine);
  RestoreTerminalAtSignal();
  std::_Exit(kExitOutOfMemory);
}

}  // namespace

void EndRunWhenMemoryRunsOut() { std::set_new_handler(EndRunOutOfMemory); }

}  // namespace glimrax
