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

std::set<std::string> EntriesOf(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename());
  }
  return names;
}

TEST(UpperCaseNamesProgram, ChangesTheUpperCaseFilesAndAppendsToTheUpperCaseLog) {
  const TemporaryFolder folder;
  const std::string data_path = folder.path() + "/GAME";
  std::filesystem::create_directory(data_path);
  const HostData data = MakeHostData(151, {{3, {"Ann", 2001, 0}}, {40, {"Bo", 2001, 2}}});
  WriteFileBytes(data_path + "/TWDATA.DAT", data.players);
  WriteFileBytes(data_path + "/SHIPFILE.DAT", data.ships);
  WriteFileBytes(data_path + "/TWSMF.DAT", data.messages);
  WriteFileBytes(data_path + "/TWOPENG.DAT", {'o', 'l', 'd', '\r', '\n', 0x1A});

  const ProgramRun run = RunProgram(GLIMRAX_PROGRAM, {"0", data_path});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.standard_output, "");
  const ExpectedPass expected = ExpectEveryCloakToFail(data);
  ASSERT_EQ(expected.log_lines.size(), 2u);
  EXPECT_EQ(ReadFileBytes(data_path + "/TWDATA.DAT"), expected.players);
  EXPECT_EQ(ReadFileBytes(data_path + "/SHIPFILE.DAT"), expected.ships);
  EXPECT_EQ(ReadFileBytes(data_path + "/TWSMF.DAT").size(), data.messages.size() + 2 * 186);
  EXPECT_EQ(LinesOf(ReadFileBytes(data_path + "/TWOPENG.DAT")),
            (std::vector<std::string>{"old", expected.log_lines[0], expected.log_lines[1]}));
  EXPECT_EQ(EntriesOf(data_path),
            (std::set<std::string>{"SHIPFILE.DAT", "TWDATA.DAT", "TWOPENG.DAT", "TWSMF.DAT"}));
}

}  // namespace
}  // namespace glimrax::testing
