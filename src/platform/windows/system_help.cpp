// The help's words for Windows: the quoting of a $ in cmd and in
// PowerShell, the forms of a data path, and the documents that the download
// puts beside the program.
#include "system/system_help.h"

namespace glimrax {

SystemHelp ThisSystemsHelp() {
  return {SystemFamily::kWindows,
          "In cmd a $ needs no quotes ($64); in PowerShell put it in single quotes\n"
          "('$64'). The data path may end in \\ or /, and a bare drive (C:) names\n"
          "the drive's root. The run acts as whoever starts it.\n",
          "Full documentation: glimrax.html and README.txt, beside glimrax.exe\n"};
}

}  // namespace glimrax
