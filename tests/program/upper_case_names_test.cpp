// The built program on a data folder copied from an old FAT or DOS disk,
// where every host file has an upper-case name.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "expected_pass.h"
#include "host_files.h"
#include "program_run.h"

namespace glimrax::testing {
namespace {

// Collects bare names into a set, so the order in which the directory hands them out does not
// matter.
std::set<std::string> EntriesOf(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Compares the record files with the outcome that ExpectEveryCloakToFail works out from the same
// host data, so the test holds no second copy of those rules.
TEST(UpperCaseNamesProgram, ChangesTheUpperCaseFilesAndAppendsToTheUpperCaseLog) {
  const TemporaryFolder folder;
  const std::string data_path = folder.path() + "/GAME";
  std::filesystem::create_directory(data_path);
  // Both ways a cloak can fail: player 3 has no reserve, so status 2001 drops to 1; player 40
  // keeps 2001 and the reserve goes from 2 to 1. The other records get status 100 and are left
  // alone.
  const HostData data = MakeHostData(151, {{3, {"Ann", 2001, 0}}, {40, {"Bo", 2001, 2}}});
  WriteFileBytes(data_path + "/TWDATA.DAT", data.players);
  WriteFileBytes(data_path + "/SHIPFILE.DAT", data.ships);
  WriteFileBytes(data_path + "/TWSMF.DAT", data.messages);
  // The old log ends in 0x1A, the DOS end-of-file mark, after its last CR LF.
  WriteFileBytes(data_path + "/TWOPENG.DAT", {'o', 'l', 'd', '\r', '\n', 0x1A});

  const ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {"0", data_path});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.standard_output, "");
  const ExpectedPass expected = ExpectEveryCloakToFail(data);
  ASSERT_EQ(expected.log_lines.size(), 2u);
  EXPECT_EQ(ReadFileBytes(data_path + "/TWDATA.DAT"), expected.players);
  EXPECT_EQ(ReadFileBytes(data_path + "/SHIPFILE.DAT"), expected.ships);
  // One new message of 186 bytes for each of the two failures; only the growth is checked here,
  // not the content.
  EXPECT_EQ(ReadFileBytes(data_path + "/TWSMF.DAT").size(), data.messages.size() + 2 * 186);
  // The mark must be gone: if new lines were put after it, the second line would begin with 0x1A
  // and differ.
  EXPECT_EQ(LinesOf(ReadFileBytes(data_path + "/TWOPENG.DAT")),
            (std::vector<std::string>{"old", expected.log_lines[0], expected.log_lines[1]}));
  // An exact set of names, so a lower-case file created beside the old ones would fail the test.
  EXPECT_EQ(EntriesOf(data_path),
            (std::set<std::string>{"SHIPFILE.DAT", "TWDATA.DAT", "TWOPENG.DAT", "TWSMF.DAT"}));
}

// Two case variants of the log and no twopeng.dat: they count only where a
// line is to be written, so a missing record file is reported as such and a
// run without a cloak failure ends as any other.
TEST(UpperCaseNamesProgram, VariantsOfTheLogMatterOnlyWhenALineMustBeWritten) {
  // Each console_end stops where text that depends on the folder's path begins, or at the
  // console's end.
  const struct {
    const char* label;
    bool players;
    std::vector<std::pair<int, PlayerSetup>> cloaked;
    int exit_status;
    std::string error_line;
    std::string console_end;
  } cases[] = {
      {"twdata.dat missing", false, {}, 1, "", "Error: TWDATA.DAT not found.\nCannot open "},
      {"nobody cloaked", true, {}, 0, "", "Probability of cloak failer: 0\n\n"},
      {"a cloak fails",
       true,
       {{3, {"Ann", 2001, 0}}},
       5,
       "Runtime error 005 at 0004:0001.\r\n",
       "Could not open the log in "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const TemporaryFolder folder;
    const std::string data_path = folder.path() + "/GAME";
    std::filesystem::create_directory(data_path);
    const HostData data = MakeHostData(151, c.cloaked);
    if (c.players) WriteFileBytes(data_path + "/twdata.dat", data.players);
    WriteFileBytes(data_path + "/ShipFile.dat", data.ships);
    WriteFileBytes(data_path + "/twsmf.dat", data.messages);
    WriteFileBytes(data_path + "/TWOPENG.DAT", {'o', 'n', 'e', '\r', '\n'});
    WriteFileBytes(data_path + "/Twopeng.dat", {'t', 'w', 'o', '\r', '\n'});

    const ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {"0", data_path});
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(run.standard_output, c.error_line);
    // Searches from the end, so an earlier copy of the same text cannot satisfy the check.
    const std::size_t last_lines = run.standard_error.rfind(c.console_end);
    ASSERT_NE(last_lines, std::string::npos) << run.standard_error;
    // At most the rest of one line after it.
    const std::string rest = run.standard_error.substr(last_lines + c.console_end.size());
    // A non-empty rest must hold exactly one line break, as its last character; a further line of
    // output fails here.
    EXPECT_TRUE(rest.empty() || rest.find('\n') == rest.size() - 1) << run.standard_error;
    // Neither variant may be picked as the log, and no third one may be created.
    EXPECT_EQ(ReadFileBytes(data_path + "/TWOPENG.DAT"), (Bytes{'o', 'n', 'e', '\r', '\n'}));
    EXPECT_EQ(ReadFileBytes(data_path + "/Twopeng.dat"), (Bytes{'t', 'w', 'o', '\r', '\n'}));
    EXPECT_FALSE(std::filesystem::exists(data_path + "/twopeng.dat"));
    if (c.players) {
      // Holds for the failing case too: player 3 still has status 2001, so the run stopped before
      // changing the record.
      EXPECT_EQ(ReadFileBytes(data_path + "/twdata.dat"), data.players);
    }
  }
}

}  // namespace
}  // namespace glimrax::testing
