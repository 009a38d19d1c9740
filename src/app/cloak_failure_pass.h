// The work the program exists for: one walk over players 2 to 150 in which
// every cloaked player's cloak gets one chance to fail.
#pragma once

#include <cstdint>
#include <string>

#include "app/run_outcome.h"
#include "gamefiles/record_file.h"

namespace glimrax {

// The three record files that start-up opens and the pass closes, and the
// name of the log that the pass appends to.
struct HostRecordFiles {
  std::string event_log_name;
  RecordFile players;   // twdata.dat
  RecordFile ships;     // ShipFile.dat
  RecordFile messages;  // twsmf.dat
};

inline constexpr std::uint16_t kFirstPlayer = 2;
inline constexpr std::uint16_t kLastPlayer = 150;
inline constexpr std::int16_t kCloakFailureSender = -3;

// For each cloaked player, two draws below `prob`; equal draws are a cloak
// failure. A failure drops the cloak (no reserve) or spends one reserve unit
// (the player stays cloaked), and is then told to the player, logged, and
// written back, in that order. A negative reserve makes a failure do nothing.
// REQUIRES: prob >= 0.
RunOutcome CloakFailurePass(std::int16_t prob, HostRecordFiles& files, RunEnvironment& environment);

}  // namespace glimrax
