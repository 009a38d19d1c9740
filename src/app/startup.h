// The run from its start to the hand-over to the cloak-failure pass: banner,
// integrity self-check, arguments, data path, the checks and opening of the
// three record files, and the odds line.
#pragma once

#include <string>
#include <vector>

#include "app/run_outcome.h"

namespace glimrax {

// Runs the program on `arguments` (the words after the program's name).
RunOutcome RunGlimrax(const std::vector<std::string>& arguments, RunEnvironment& environment);

}  // namespace glimrax
