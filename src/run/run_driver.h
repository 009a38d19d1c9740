// The run driver: the whole run from the banner to the end of the pass. It
// shows the start-up lines, reads the arguments, finds, checks and opens the
// host files, and hands over to the cloak-failure pass.
#pragma once

#include <string>
#include <vector>

#include "run/run_environment.h"
#include "run/run_outcome.h"

namespace glimrax {

// Runs the program on `arguments` (the words after the program's name).
RunOutcome RunGlimrax(const std::vector<std::string>& arguments, RunEnvironment& environment);

}  // namespace glimrax
