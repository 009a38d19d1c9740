// The work the program exists for: one walk over players 2 to 150 in which
// every cloaked player's cloak gets one chance to fail.
#pragma once

#include <cstdint>
#include <string>

#include "app/host_record_files.h"
#include "app/run_environment.h"
#include "app/run_outcome.h"
#include "gamefiles/cloak_failure_writes.h"

namespace glimrax {

// For each cloaked player, two draws below `prob`; equal draws are a cloak
// failure. A failure drops the cloak (no reserve) or spends one reserve unit
// (the player stays cloaked), and is then told to the player, logged, and
// written back, in that order. A negative reserve makes a failure do nothing.
// The lines go to the log `event_log_name`; an empty name (a log that cannot
// be chosen among its case variants) stops the run at the first line, as a
// log that does not open. The pass closes `files` at its end.
// REQUIRES: prob >= 0.
RunOutcome CloakFailurePass(std::int16_t prob, HostRecordFiles& files,
                            const std::string& event_log_name, RunEnvironment& environment);

}  // namespace glimrax
