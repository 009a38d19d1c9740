#include "startup/help_and_version.h"

#include "startup/version.h"

namespace glimrax {

std::string HelpText() {
  return "Usage: glimrax [OPTION]... prob datapath\n"
         "  or:  glimrax --help | --version\n"
         "Make the cloaks of the host game's players 2 to 150 fail at random, each\n"
         "with odds of about one in prob, in the game's data folder datapath.\n"
         "\n"
         "  -n, --dry-run      do the whole run and show it, but change, cut or create\n"
         "                     no file of the data folder\n"
         "  -i, --independent  take each cloaked player's two draws from the system's\n"
         "                     random source instead of the clock, so that players'\n"
         "                     verdicts are independent of each other\n"
         "      --             end the options\n"
         "  -h, --help         show this help and exit\n"
         "  -V, --version      show the version and exit\n"
         "\n"
         "prob is a number from 0 to 32767, in decimal (100) or in hexadecimal after\n"
         "a $ ($64); a cloak fails when two draws from 0 to prob-1 are equal, so 0\n"
         "and 1 make every cloak fail.\n"
         "\n"
         "Exit status: 0 the pass ran to its end; 1 a usage or data error; 75 the\n"
         "data folder stayed locked by another run, or was replaced; 200 root could\n"
         "not take the identity of the folder's owner; 201 root's own folder may be\n"
         "written by others, or another user's folder or link leads root's path\n"
         "there; 202 memory ran out; 255 a keyboard break; any other, the code of a\n"
         "failed file operation.\n"
         "On Windows there is no root: the run acts as whoever starts it, the folder\n"
         "owner's rules (200, 201) are those of POSIX systems alone, and the data\n"
         "path may end in \\ or /, a bare drive (C:) naming the drive's root.\n"
         "\n"
         "Full documentation: man glimrax\n";
}

std::string VersionText() {
  return std::string("glimrax ") + kVersion +
         "\n"
         "Copyright (c) 2026 the Glimrax developers\n"
         "License MIT: <https://opensource.org/licenses/MIT>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string MisuseText(std::string_view misuse) {
  return "glimrax: " + std::string(misuse) +
         "\n"
         "Try 'glimrax --help' for more information.\n";
}

}  // namespace glimrax
