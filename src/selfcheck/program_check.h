// The integrity self-check of the running program's own file.
#pragma once

#include "selfcheck/integrity_stamp.h"
#include "system/program_file.h"

namespace glimrax {

// Checks the stamp of the program file, seen whole in memory at once
// (ViewProgramFile): unreadable where it cannot be seen so.
IntegrityVerdict CheckProgramFile(const ProgramFile& file);

}  // namespace glimrax
