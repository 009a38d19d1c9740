// The work the program exists for: one walk over players 2 to 150 in which
// every cloaked player's cloak gets one chance to fail.
#pragma once

#include <cstdint>
#include <string>

#include "folder/data_file_names.h"
#include "folder/host_record_files.h"
#include "gamefiles/cloak_failure_writes.h"
#include "run/run_environment.h"
#include "run/run_outcome.h"

namespace glimrax {

// For each cloaked player, two draws below `prob`; equal draws are a cloak
// failure. A failure drops the cloak (no reserve) or spends one reserve unit
// (the player stays cloaked), and is then told to the player, logged, and
// written back, in that order, each on the disk (synced) before the next is
// made. A negative reserve makes a failure do nothing.
// The records of all players are read together, but a cloaked player's are
// read again just before its draws, which, with the outcome and the
// write-back, follow from the records as the files hold them then.
// The lines go to the log of `names`, looked up at the first failure; a log
// with several case variants and no exact name stops the run as a log that
// does not open. The pass closes `files` at its end.
// REQUIRES: prob >= 0.
RunOutcome CloakFailurePass(std::int16_t prob, HostRecordFiles& files, DataFolderNames& names,
                            RunEnvironment& environment);

}  // namespace glimrax
