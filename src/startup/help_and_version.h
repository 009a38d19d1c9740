// What `--help` and `--version` write on standard output, and what a misused
// option writes on standard error, as GNU programs do: no banner, no run.
#pragma once

#include <string>
#include <string_view>

#include "system/system_help.h"

namespace glimrax {

// The usage summary: the calling syntax, the options, `prob` in short, the
// exit statuses of this system and where the documents are.
std::string HelpText();

// "glimrax 1.01", then the copyright and the licence.
std::string VersionText();

// "glimrax: " and `misuse`, then where the options are told.
std::string MisuseText(std::string_view misuse);

}  // namespace glimrax
