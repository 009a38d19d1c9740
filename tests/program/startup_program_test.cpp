// The built program started as operators start it: what it shows, what it
// writes on standard output, and its exit status, before the pass.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "host_files.h"
#include "program_run.h"

namespace glimrax::testing {
namespace {

// Runs the built program as a separate process and compares its exit status and both output
// streams with the exact text expected. The fixture builds a data folder, whole or with files left
// out, and a run then takes arguments that should pass or be stopped at one particular start-up
// check. Most failures here end with status 1, empty standard output and an explanation on
// standard error. The later tests aim at the program's check of its own file, so they run copies
// that are altered, unreadable or installed. The text below is shared by the cases that refuse a
// prob.
const std::string kProbForms =
    "prob must be a whole number from 0 to 32767: decimal digits (100) or $ and hexadecimal "
    "digits ($64), after any spaces and an optional + or -, with nothing after the digits.";

// GoogleTest builds a new fixture object for each test, so no test sees another's files. The data
// folder does not exist until a test calls MakeData; the test of missing arguments runs without
// it.
class StartupProgramTest : public ::testing::Test {
 protected:
  std::string Data() const { return folder_.path() + "/data"; }
  // A false flag leaves that one file out, which is how a test picks the existence check that will
  // fail. The empty list cloaks no player, so a run that gets as far as the pass has no cloak to
  // drop and adds no report of one to the output.
  void MakeData(bool players = true, bool messages = true, bool ships = true) {
    std::filesystem::create_directory(Data());
    const HostData data = MakeHostData(151, {});
    if (players) WriteFileBytes(Data() + "/twdata.dat", data.players);
    if (messages) WriteFileBytes(Data() + "/twsmf.dat", data.messages);
    if (ships) WriteFileBytes(Data() + "/ShipFile.dat", data.ships);
  }
  ProgramRun Run(const std::vector<std::string>& arguments) {
    return RunProgram(GLIMRAX_PROGRAM, arguments);
  }
  TemporaryFolder folder_;
};

TEST_F(StartupProgramTest, WithoutBothArgumentsShowsTheCallingSyntax) {
  // An empty data path counts as a missing one, so the third list gets the same syntax text as the
  // first two. The first list spells out its type because the loop deduces the element type from
  // it.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"5"}, {"5", ""}}) {
    const ProgramRun run = Run(arguments);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.standard_error,
              kPlainBanner +
                  "Calling Syntax: GLIMRAX prob datapath\n"
                  "prob is the odds, a number from 0 to 32767; datapath is the game's data "
                  "folder.\n");
    EXPECT_EQ(run.standard_output, "");
  }
}

TEST_F(StartupProgramTest, ShowsTheOddsWithValidFiles) {
  MakeData();
  // $64 is hexadecimal, 6 x 16 + 4 = 100, and the odds are shown in decimal. Arguments after the
  // data path are ignored.
  const ProgramRun run = Run({"$64", Data(), "ignored", "words"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.standard_error, kPlainBanner + "Probability of cloak failer: 100\n\n");
  EXPECT_EQ(run.standard_output, "");
}

TEST_F(StartupProgramTest, EndsWithTheMessageOfEachUsageOrDataError) {
  // Only the player file exists, so a run with a good prob and this folder passes the first file
  // check and stops at the message file. The cases with a bad prob use the same folder and still
  // report the number, which shows that prob is judged before the files. The length limit counts
  // the added slash: 67 characters become 68 and are refused, while 67 with the slash plus the 12
  // of ShipFile.dat make exactly 79. Neither long folder exists, so the length must be checked
  // before the folder is looked up.
  MakeData(true, false, false);
  const struct {
    std::vector<std::string> arguments;
    std::string message;
    std::string explanation;
  } cases[] = {
      {{"12x", Data()}, "Error in number.", kProbForms},
      {{"40000", Data()}, "Error in number.", kProbForms},
      {{"5", folder_.path() + "/nowhere"},
       "Error: TWDATA.DAT not found.",
       "The data folder " + folder_.path() +
           "/nowhere/ cannot be used: No such file or directory."},
      {{"5", Data()},
       "Error: TWSMF.DAT not found.",
       "Cannot open " + Data() + "/twsmf.dat for reading and writing: No such file or directory."},
      {{"5", std::string(70, 'x')},
       "Error: the data path is too long.",
       "The data folder may have at most 67 characters with its final /, so that every file name "
       "in it stays within 79; this one has 71."},
      {{"5", std::string(67, 'x')},
       "Error: the data path is too long.",
       "The data folder may have at most 67 characters with its final /, so that every file name "
       "in it stays within 79; this one has 68."},
  };
  for (const auto& c : cases) {
    const ProgramRun run = Run(c.arguments);
    EXPECT_EQ(run.exit_status, 1) << c.message;
    EXPECT_EQ(run.standard_error, kPlainBanner + c.message + "\n" + c.explanation + "\n");
    EXPECT_EQ(run.standard_output, "");
  }
}

TEST_F(StartupProgramTest, RefusesANegativeProbAfterShowingIt) {
  MakeData();
  // Taken before the run, so that the comparison at the end shows the refusal came before any
  // change to the player records.
  const auto before = ReadFileBytes(Data() + "/twdata.dat");
  const ProgramRun run = Run({"-1", Data()});
  EXPECT_EQ(run.exit_status, 1);
  // The sign is valid syntax, so -1 is parsed and shown as the odds before the range check refuses
  // it; 12x never gets that far.
  EXPECT_EQ(run.standard_error, kPlainBanner +
                                    "Probability of cloak failer: -1\n"
                                    "Error: the probability must not be negative.\n" +
                                    kProbForms + "\n");
  EXPECT_EQ(ReadFileBytes(Data() + "/twdata.dat"), before);
}

TEST_F(StartupProgramTest, AFailedOpenGivesTheRuntimeErrorLine) {
  // As root, permissions are no obstacle: a file that opens for FileExists
  // but not for the record file is hard to make, so ShipFile.dat is made a
  // directory instead, which FileExists already refuses.
  MakeData(true, true, false);
  // MakeData left this name free, as a directory cannot be created where a file already stands.
  // Opening a directory for writing fails with EISDIR for root too, so the result does not depend
  // on who runs the test.
  std::filesystem::create_directory(Data() + "/ShipFile.dat");
  const ProgramRun run = Run({"5", Data()});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.standard_error, kPlainBanner +
                                    "Error: SHIPFILE.DAT not found.\n"
                                    "Cannot open " +
                                    Data() +
                                    "/ShipFile.dat for reading and writing: Is a directory.\n");
}

TEST_F(StartupProgramTest, FailsTheIntegrityCheckOfAChangedOrUnstampedCopy) {
  const std::string copy = folder_.path() + "/glimrax";
  auto image = ReadFileBytes(GLIMRAX_PROGRAM);
  // Every variant is written to the same path, so the file there is always the one last run. The
  // steps below rely on this order.
  const auto run_copy = [&](const std::vector<unsigned char>& bytes) {
    WriteFileBytes(copy, bytes);
    ::chmod(copy.c_str(), 0755);
    return RunProgram(copy, {"5", Data()});
  };
  MakeData();
  // The untouched copy must pass first; otherwise the failures below could come from copying or
  // moving the program rather than from the changed bytes.
  EXPECT_EQ(run_copy(image).exit_status, 0);

  // The change lands in a text that this run never uses, the dry run's
  // closing line: a changed byte of the code that runs before the check
  // could end the copy before it checks itself.
  const std::string unused_text = "Dry run: nothing was changed.";
  // A separate copy, because the intact image is needed again for the unstamped case. Flipping bit
  // 0x20 turns the D of "Dry" (0x44) into d (0x64), so one byte differs and the file keeps its
  // length.
  auto changed = image;
  const auto text =
      std::search(changed.begin(), changed.end(), unused_text.begin(), unused_text.end());
  // Must stop the test here: if the text were not in the program, the next line would write
  // through the end iterator.
  ASSERT_NE(text, changed.end());
  *text ^= 0x20;
  ProgramRun run = run_copy(changed);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.standard_error.find(
                "Warning: integrity check failed, the program file has changed.\n"
                "Install the program again as it was built; a stripped or otherwise changed copy "
                "always fails this check.\n"),
            std::string::npos);
  // The odds are never shown, so the run ended at the self-check and did not merely warn and go
  // on.
  EXPECT_EQ(run.standard_error.find("Probability"), std::string::npos);

  // Help and the version make no self-check: the changed copy shows them.
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    // Runs the file already on disk, which still holds the changed byte, so this loop has to come
    // before the unstamped copy replaces it.
    const ProgramRun shown = RunProgram(copy, {option});
    EXPECT_EQ(shown.exit_status, 0);
    EXPECT_EQ(shown.standard_error, "");
    EXPECT_FALSE(shown.standard_output.empty());
  }

  // The stamp sits at the end of the file; without the last 12 bytes the program reports a missing
  // stamp, a different message from that of a changed file.
  const std::vector<unsigned char> unstamped(image.begin(), image.end() - 12);
  run = run_copy(unstamped);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.standard_error.find("the program file has no stamp."), std::string::npos);
}

// A program file that may be run but not read (mode 0111) cannot check
// itself. Root reads any file, so the copy runs as user 65534 (nobody),
// through setpriv.
TEST_F(StartupProgramTest, FailsTheIntegrityCheckOfAProgramFileThatCannotBeRead) {
  // User 65534 must be able to pass through this folder to reach the copy; without that the
  // program could not be started at all.
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
  MakeData();
  const std::string copy = folder_.path() + "/glimrax";
  WriteFileBytes(copy, ReadFileBytes(GLIMRAX_PROGRAM));
  ASSERT_EQ(::chmod(copy.c_str(), 0111), 0);
  const ProgramRun run = RunProgram(copy, {"5", Data()}, 65534);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.standard_output, "");
  // The banner's last part reports a passed check, so the expected text is cut just before it and
  // the warning follows in its place.
  const std::string banner_without_the_check =
      kPlainBanner.substr(0, kPlainBanner.find("Integrity check"));
  EXPECT_EQ(run.standard_error,
            banner_without_the_check +
                "Warning: integrity check failed, the program file cannot be read.\n"
                "The program reads its own file at every start: make it readable for the user "
                "who runs it.\n");
}

TEST_F(StartupProgramTest, AnInstalledCopyPassesTheIntegrityCheck) {
  const std::string prefix = folder_.path() + "/installed";
  // Takes the folder that directly holds the program as the build tree, which cmake --install
  // needs. The single quotes in the command keep paths with spaces whole.
  const std::string build_dir = std::filesystem::path(GLIMRAX_PROGRAM).parent_path();
  const std::string install =
      "cmake --install '" + build_dir + "' --prefix '" + prefix + "' >/dev/null";
  // Zero means that the shell ran and the install succeeded; anything else ends the test before it
  // tries to run a program that may not be there.
  ASSERT_EQ(std::system(install.c_str()), 0);
  MakeData();
  const ProgramRun run = RunProgram(prefix + "/bin/glimrax", {"5", Data()});
  EXPECT_EQ(run.exit_status, 0);
  // An install step that stripped or otherwise rewrote the program would fail here, since the
  // check accepts only the file as it was built.
  EXPECT_NE(run.standard_error.find("Integrity check: program file intact."), std::string::npos);
}

}  // namespace
}  // namespace glimrax::testing
