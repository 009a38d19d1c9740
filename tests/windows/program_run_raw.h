// The built program run on Windows with its output as it wrote it, CR LF
// line ends and all.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "program_run.h"

namespace glimrax::testing {

// A program that RunProgramRaw has started and not yet waited for.
struct StartedProgram {
  void* process;  // its HANDLE
  std::string standard_error_path;

  // Whether the program has written `text` to standard error within
  // `milliseconds`.
  bool SaysWithin(std::string_view text, int milliseconds) const;
};

// Runs `program` with `arguments` as RunProgram does, calling `meanwhile`
// (when given) once the program has started and waiting for its end after.
ProgramRun RunProgramRaw(const std::string& program, const std::vector<std::string>& arguments,
                         const std::function<void(const StartedProgram&)>& meanwhile);

}  // namespace glimrax::testing
