// The built program under an operator's file-size limit (set through
// prlimit, as `ulimit -f` or a service's LimitFSIZE= would) that falls
// inside the record of the player whose cloak fails. The write of that
// record stops at the limit with EFBIG: the run must stop with 101 at the
// write and leave the record as it was, never half old and half new. The
// program's own handling of SIGXFSZ is what keeps the limit from killing it:
// the test leaves the signal at its default.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "partial_pass.h"
#include "program_run.h"

namespace glimrax::testing {
namespace {

struct RecordBytes {
  Bytes player;
  Bytes ship;
};

RecordBytes RecordsOf(const std::string& folder, int player) {
  const HostFolderFiles files = ReadHostFolder(folder);
  return {Record(files.players, 126, static_cast<std::size_t>(player)),
          Record(files.ships, 115, static_cast<std::size_t>(player))};
}

struct LimitCase {
  const char* file;  // whose record holds the limit
  std::size_t record_size;
  HostData host;  // with player 5 cloaked; their cloak fails at prob 0
};

// Player 5's status word changes in both bytes when the cloak is dropped
// (2230 becomes 230); with a reserve of 256 it is the reserve's two bytes
// that change instead (256 becomes 255).
LimitCase PlayerFileCase() {
  return {"twdata.dat", 126, MakeHostData(151, {{5, {"Lina", 2230, 0}}})};
}
LimitCase ShipFileCase() {
  return {"ShipFile.dat", 115, MakeHostData(151, {{5, {"Oskar", 2230, 256}}})};
}

// Whether `now` is the record as it was, as the pass changes it, or a mix.
enum class RecordState { kOld, kNew, kTorn };
RecordState StateOf(const Bytes& now, const Bytes& old, const Bytes& changed) {
  if (now == old) return RecordState::kOld;
  return now == changed ? RecordState::kNew : RecordState::kTorn;
}

TEST(ShortRecordWrite, AFileSizeLimitAtAnyByteOfTheFailingRecordLeavesBothRecordsAsTheyWere) {
  constexpr int kPlayer = 5;
  for (const LimitCase& c : {PlayerFileCase(), ShipFileCase()}) {
    SCOPED_TRACE(c.file);
    const std::vector<CloakFailureEffect> effects = EffectsAtProbZero(c.host);
    ASSERT_EQ(effects.size(), 1u);
    ASSERT_EQ(effects[0].player, kPlayer);
    const std::size_t record_start = kPlayer * c.record_size;
    int torn = 0;
    int changed = 0;
    // The limit lets 0 to size - 1 bytes of the record in. A ship's record
    // lies below the player's of the same number, which is written first:
    // a limit inside it stops that write, and the ship's is never begun.
    for (std::size_t fits = 0; fits < c.record_size; ++fits) {
      SCOPED_TRACE(fits);
      const TemporaryFolder folder(Storage::kMemory);
      const std::string data = folder.path() + "/data";
      PutHostFolder(data, c.host, true);
      const RecordBytes before = RecordsOf(data, kPlayer);
      const std::string limit = "--fsize=" + std::to_string(record_start + fits);

      const ProgramRun run = RunProgram("/usr/bin/prlimit", {limit, GLIMRAX_PROGRAM, "0", data});
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(run.exit_status, 101) << run.standard_error;
      EXPECT_EQ(run.standard_output, "Runtime error 101 at 0001:0003.\r\n");
      EXPECT_TRUE(run.standard_error.ends_with("Could not write " + data +
                                               "/twdata.dat: File too large.\n"))
          << run.standard_error;
      const RecordBytes after = RecordsOf(data, kPlayer);
      const RecordState states[] = {StateOf(after.player, before.player, effects[0].player_record),
                                    StateOf(after.ship, before.ship, effects[0].ship_record)};
      for (const RecordState state : states) {
        torn += state == RecordState::kTorn ? 1 : 0;
        changed += state == RecordState::kNew ? 1 : 0;
      }
      EXPECT_EQ(after.player, before.player);
      EXPECT_EQ(after.ship, before.ship);
    }
    std::printf(
        "[ figures  ] limit at each byte of the %s record: %zu runs, %d records torn, "
        "%d left new\n",
        c.file, c.record_size, torn, changed);
  }
}

}  // namespace
}  // namespace glimrax::testing
