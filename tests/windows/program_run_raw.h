// The built program run on Windows with its output as it wrote it, CR LF
// line ends and all.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "program_run.h"

namespace glimrax::testing {

// Runs `program` with `arguments` as RunProgram does, calling `meanwhile`
// (when given) once the program has started and waiting for its end after.
ProgramRun RunProgramRaw(const std::string& program, const std::vector<std::string>& arguments,
                         const std::function<void()>& meanwhile);

}  // namespace glimrax::testing
