// The help's words for POSIX systems: the shell's quoting of a $, and the
// manual page.
#include "system/system_help.h"

namespace glimrax {

SystemHelp ThisSystemsHelp() {
  return {SystemFamily::kPosix, "Quote a $ from the shell: '$64'.\n",
          "Full documentation: man glimrax\n"};
}

}  // namespace glimrax
