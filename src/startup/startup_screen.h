// What start-up shows on the console before the pass: the banner, the outcome
// of the integrity self-check and the odds line, in their colours.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "system/program_file.h"

namespace glimrax {

// Three empty lines, then the title and a second line; leaves light blue on
// black in force, the colours of start-up's messages.
void ShowBanner(Console& console);

// Runs the self-check of `program_file` and shows its outcome; true when the
// program may go on.
bool CheckOwnIntegrity(Console& console, const ProgramFile& program_file);

// "Probability of cloak failer: " and `prob`, in light red and white.
void ShowOdds(Console& console, std::int16_t prob);

// Cyan on black, the colours of the pass's lines, and an empty line.
void StartPassColours(Console& console);

}  // namespace glimrax
