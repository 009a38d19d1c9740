// Data file names that are links to one file. The pass reads the records of
// players 2 to 150 together, but a record file that another data file name
// also reaches is read record by record, so that what a write through the
// other name changed is read as it is now, and no stale record is written
// back over it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "partial_pass.h"
#include "program_run.h"

namespace glimrax::testing {
namespace {

TEST(LinkedFiles, ALogThatIsAlsoTheShipFileNeverGetsStaleShipRecordsWrittenBack) {
  TemporaryFolder folder;
  const std::string data = folder.path() + "/data";
  HostData host = MakeHostData(151, {{2, {"Ann", 2500, 0}}, {150, {"Bo", 2500, 0}}});
  // A 0x1A among the ship file's last 128 bytes, inside record 150: the
  // first line cuts the file there, so record 150 is no longer whole.
  host.ships[150 * kShipRecordSize + 50] = 0x1A;
  const auto window = host.ships.end() - 128;
  const auto mark =
      static_cast<std::size_t>(std::find(window, host.ships.end(), 0x1A) - host.ships.begin());
  ASSERT_GE(mark, 150 * kShipRecordSize);
  PutHostFolder(data, host, false);
  ASSERT_EQ(::link((data + "/ShipFile.dat").c_str(), (data + "/twopeng.dat").c_str()), 0);

  const ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {"0", data});
  EXPECT_EQ(run.exit_status, 100);
  EXPECT_EQ(run.standard_output, "Runtime error 100 at 0002:0002.\r\n");
  const std::vector<unsigned char> ships = ReadFileBytes(data + "/ShipFile.dat");
  const std::string line = "Player #2 (Ann) had cloaking failer\r\n";
  ASSERT_EQ(ships.size(), mark + line.size());
  EXPECT_EQ(std::string(ships.begin() + static_cast<long>(mark), ships.end()), line);
}

}  // namespace
}  // namespace glimrax::testing
