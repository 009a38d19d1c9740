// Data file names that are links to one file. The pass reads the records of
// players 2 to 150 together, but a record file that another data file name
// also reaches is read record by record, so that what a write through the
// other name changed is read as it is now, and no stale record is written
// back over it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

// A dry run keeps its changes by file, not by name: where the log is also
// the message file, its lines land among the messages and the next post
// finds the file no longer whole, in a dry run as in a real one.
TEST(LinkedFiles, ADryRunSeesTheLogAndTheMessageFileAsTheOneFileTheyAre) {
  TemporaryFolder folder;
  const HostData host =
      MakeHostData(151, {{2, {"Ann", 2500, 0}}, {7, {"Bo", 2500, 0}}, {9, {"Cy", 2500, 0}}});
  ProgramRun runs[2];
  for (const bool dry_run : {false, true}) {
    const std::string data = folder.path() + (dry_run ? "/dry" : "/real");
    PutHostFolder(data, host, false);
    ASSERT_EQ(::link((data + "/twsmf.dat").c_str(), (data + "/twopeng.dat").c_str()), 0);
    std::vector<std::string> arguments = {"0", data};
    if (dry_run) arguments.insert(arguments.begin(), "--dry-run");
    runs[dry_run ? 1 : 0] = RunProgram(GLIMRAX_PROGRAM, arguments);
    if (dry_run) {
      EXPECT_TRUE(ReadFileBytes(data + "/twsmf.dat") == host.messages);
    }
  }
  const ProgramRun& real = runs[0];
  const ProgramRun& dry = runs[1];
  const auto not_stored_lines = [](const ProgramRun& run) {
    int count = 0;
    for (std::size_t at = run.standard_error.find(" was not stored in "); at != std::string::npos;
         at = run.standard_error.find(" was not stored in ", at + 1)) {
      ++count;
    }
    return count;
  };
  std::printf("[ figures  ] \"not stored\" lines: real run %d, dry run %d\n",
              not_stored_lines(real), not_stored_lines(dry));
  EXPECT_GT(not_stored_lines(real), 0);
  EXPECT_EQ(dry.exit_status, real.exit_status);
  EXPECT_EQ(dry.standard_output, real.standard_output);
  std::string expected_console = real.standard_error;
  // Each folder's own path shows in the console.
  for (std::size_t at = expected_console.find("/real/"); at != std::string::npos;
       at = expected_console.find("/real/", at)) {
    expected_console.replace(at, 6, "/dry/");
  }
  EXPECT_EQ(dry.standard_error, expected_console + "Dry run: nothing was changed.\n");
}

}  // namespace
}  // namespace glimrax::testing
