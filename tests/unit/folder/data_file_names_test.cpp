// The host files under names in other letter case: the rule that picks the
// entry for a name, and whole runs on data folders copied from an old disk.
#include "folder/data_file_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "expected_pass.h"
#include "in_process_run.h"
#include "system/system_error.h"

namespace glimrax::testing {
namespace {

TEST(MatchDataFileName, PrefersTheExactNameThenTheOneCaseVariant) {
  const struct {
    const char* wanted;
    std::vector<std::string> entries;
    std::string name;
    std::vector<std::string> ambiguous;
  } cases[] = {
      {"twdata.dat", {}, "twdata.dat", {}},
      {"twdata.dat", {"twdata.dat", "ShipFile.dat"}, "twdata.dat", {}},
      {"twdata.dat", {"TWDATA.DAT", "SHIPFILE.DAT"}, "TWDATA.DAT", {}},
      {"ShipFile.dat", {"shipfile.DAT"}, "shipfile.DAT", {}},
      {"twdata.dat", {"TWDATA.DAT", "twdata.dat", "TwData.dat"}, "twdata.dat", {}},
      {"twdata.dat", {"TwData.dat", "TWDATA.DAT"}, "", {"TWDATA.DAT", "TwData.dat"}},
      {"twdata.dat",
       {"twdata.DAT", "TWDATA.dat", "TWDATA.DAT"},
       "",
       {"TWDATA.DAT", "TWDATA.dat", "twdata.DAT"}},
      // Other names, longer or shorter, are no variants.
      {"twdata.dat", {"TWDATA.DAT.BAK", "TWDATA.DA", "TWDATA"}, "twdata.dat", {}},
      // Bytes other than letters must be equal, also those 0x20 apart as
      // letters of both cases are ("." and 0x0E, "[" and "{", "@" and "`").
      {"twdata.dat",
       {"TWDATA\x0e"
        "DAT"},
       "twdata.dat",
       {}},
      {"x[1]@.dat", {"X{1}`.DAT"}, "x[1]@.dat", {}},
      {"x[1]@.dat", {"X[1]@.DAT"}, "X[1]@.DAT", {}},
      // Only A-Z and a-z have a case: a Latin-1 E acute is not its capital.
      {"caf\xe9.dat", {"CAF\xc9.DAT"}, "caf\xe9.dat", {}},
      {"caf\xe9.dat", {"CAF\xe9.DAT"}, "CAF\xe9.DAT", {}},
  };
  for (const auto& c : cases) {
    const DataFileName match = MatchDataFileName(c.wanted, c.entries);
    EXPECT_EQ(match.name, c.name) << c.wanted << " among " << c.entries.size();
    EXPECT_EQ(match.ambiguous, c.ambiguous) << c.wanted << " among " << c.entries.size();
  }
}

// `full_name` with its name in the data folder in upper case.
std::string Upper(std::string full_name) {
  for (std::size_t i = full_name.rfind('/') + 1; i < full_name.size(); ++i) {
    char& c = full_name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return full_name;
}

int CallsOf(const MemoryFileSystem& files, CallKind kind) {
  int count = 0;
  for (const FileCall& call : files.calls()) count += call.kind == kind ? 1 : 0;
  return count;
}

// Every cloak fails (odds of 1) for players 2, 9 and 150.
HostData ThreeFailures() {
  return MakeHostData(151, {{2, {"Ann", 2001, 0}}, {9, {"Bo", 2001, 1}}, {150, {"Cy", 2001, 0}}});
}

std::string LogText(const ExpectedPass& expected) {
  std::string text;
  for (const std::string& line : expected.log_lines) text += line + "\r\n";
  return text;
}

TEST(DataFileNames, ARunUsesUpperCaseFilesAndCreatesNoOthers) {
  for (const bool log_present : {false, true}) {
    SCOPED_TRACE(log_present ? "TWOPENG.DAT present" : "no log in any case");
    MemoryFileSystem files;
    const HostData data = ThreeFailures();
    files.Put(Upper(PlayersName()), data.players);
    files.Put(Upper(ShipsName()), data.ships);
    files.Put(Upper(MessagesName()), data.messages);
    const std::string old_log = "old\r\n";
    if (log_present) files.Put(Upper(LogName()), Bytes(old_log.begin(), old_log.end()));
    FixedClock clock;
    const InProcessRun run = RunInProcess({"1", kDataPath}, files, clock);

    EXPECT_EQ(run.outcome.exit_status(), 0);
    const ExpectedPass expected = ExpectEveryCloakToFail(data);
    ASSERT_EQ(expected.log_lines.size(), 3u);
    EXPECT_EQ(files.Contents(Upper(PlayersName())), expected.players);
    EXPECT_EQ(files.Contents(Upper(ShipsName())), expected.ships);
    EXPECT_EQ(files.Contents(Upper(MessagesName())).size(), data.messages.size() + 3 * 186);
    const std::string log_name = log_present ? Upper(LogName()) : LogName();
    const std::string log = (log_present ? old_log : "") + LogText(expected);
    ASSERT_TRUE(files.Has(log_name));
    EXPECT_EQ(files.Contents(log_name), Bytes(log.begin(), log.end()));
    for (const std::string& name : {PlayersName(), ShipsName(), MessagesName()}) {
      EXPECT_FALSE(files.Has(name)) << name;
    }
    EXPECT_EQ(files.Has(LogName()), !log_present);
    // One listing for the run, once the exact name is not there, and none
    // for each line of the log.
    EXPECT_EQ(CallsOf(files, CallKind::kList), 1);
    EXPECT_EQ(files.calls()[0].kind, CallKind::kOpenFolder);
    EXPECT_EQ(files.calls()[1].kind, CallKind::kOpen);
    EXPECT_EQ(files.calls()[1].name, PlayersName());
    EXPECT_EQ(files.calls()[2].kind, CallKind::kList);
  }
}

TEST(DataFileNames, TheExactNameWinsOverItsCaseVariants) {
  MemoryFileSystem files;
  const HostData data = ThreeFailures();
  PutHostData(files, data);
  const Bytes other = MakeHostData(151, {{5, {"Other", 2001, 0}}}).players;
  const std::vector<std::string> variants = {Upper(PlayersName()),
                                             kDataPath + std::string("TwData.dat")};
  for (const std::string& variant : variants) files.Put(variant, other);
  files.Put(Upper(LogName()), {'x'});
  files.Put(LogName(), {});
  FixedClock clock;
  const InProcessRun run = RunInProcess({"1", kDataPath}, files, clock);
  EXPECT_EQ(run.outcome.exit_status(), 0);
  const ExpectedPass expected = ExpectEveryCloakToFail(data);
  EXPECT_EQ(files.Contents(PlayersName()), expected.players);
  for (const std::string& variant : variants) EXPECT_EQ(files.Contents(variant), other);
  const std::string log = LogText(expected);
  EXPECT_EQ(files.Contents(LogName()), Bytes(log.begin(), log.end()));
  EXPECT_EQ(files.Contents(Upper(LogName())), Bytes{'x'});
}

std::vector<std::string> InFolder(const std::vector<std::string>& names) {
  std::vector<std::string> full;
  for (const std::string& name : names) full.push_back(kDataPath + name);
  return full;
}

// The tail of the console text: its last `lines` lines, each ended by CR LF.
std::string LastLines(const std::string& text, int lines) {
  std::size_t start = text.size();
  for (int i = 0; i <= lines && start != std::string::npos && start > 0; ++i) {
    start = text.rfind("\r\n", start - 1);
  }
  return start == std::string::npos ? text : text.substr(start + 2);
}

// A record file with several case variants and no exact name is refused
// where its existence test stands: a file missing before it in the order of
// the tests is reported instead, and the log's variants play no part.
TEST(DataFileNames, SeveralVariantsOfARecordFileAreRefusedAtTheirPlaceAmongTheTests) {
  const struct {
    std::vector<std::string> absent;
    std::vector<std::string> variants;
    std::string message;
    std::string explanation;
  } cases[] = {
      {{PlayersName()},
       InFolder({"TwData.dat", "TWDATA.DAT"}),
       "Error: several files match twdata.dat: TWDATA.DAT, TwData.dat.",
       "Rename the one to use to twdata.dat in data/, or remove the others."},
      {{ShipsName()},
       InFolder({"SHIPFILE.DAT", "shipfile.dat"}),
       "Error: several files match ShipFile.dat: SHIPFILE.DAT, shipfile.dat.",
       "Rename the one to use to ShipFile.dat in data/, or remove the others."},
      {{MessagesName()},
       InFolder({"TWSMF.DAT", "TWSMF.dat", "TWSMf.dat", "twsmf.DAT", "TwSmF.dAt"}),
       "Error: several files match twsmf.dat: TWSMF.DAT, TWSMF.dat, TWSMf.dat and 2 more.",
       "Rename the one to use to twsmf.dat in data/, or remove the others."},
      // twsmf.dat is tested before ShipFile.dat, whatever their variants.
      {{MessagesName(), ShipsName()},
       InFolder({"SHIPFILE.DAT", "shipfile.dat"}),
       "Error: TWSMF.DAT not found.",
       "Cannot open data/twsmf.dat for reading and writing: " +
           SystemErrorText(SystemErrorOf(ErrorKind::kNotFound)) + "."},
      {{ShipsName(), MessagesName()},
       InFolder({"TWSMF.DAT", "twsmf.DAT"}),
       "Error: several files match twsmf.dat: TWSMF.DAT, twsmf.DAT.",
       "Rename the one to use to twsmf.dat in data/, or remove the others."},
      // The log's variants count only when a line is to be written.
      {{PlayersName()},
       InFolder({"TWOPENG.DAT", "Twopeng.dat"}),
       "Error: TWDATA.DAT not found.",
       "Cannot open data/twdata.dat for reading and writing: " +
           SystemErrorText(SystemErrorOf(ErrorKind::kNotFound)) + "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    MemoryFileSystem files;
    const HostData data = ThreeFailures();
    const std::pair<std::string, const Bytes*> record_files[] = {{PlayersName(), &data.players},
                                                                 {ShipsName(), &data.ships},
                                                                 {MessagesName(), &data.messages}};
    for (const auto& [name, bytes] : record_files) {
      if (std::find(c.absent.begin(), c.absent.end(), name) == c.absent.end()) {
        files.Put(name, *bytes);
      }
    }
    for (const std::string& variant : c.variants) files.Put(variant, {});
    FixedClock clock;
    const InProcessRun run = RunInProcess({"1", kDataPath}, files, clock);
    EXPECT_EQ(run.outcome.exit_status(), 1);
    EXPECT_FALSE(run.outcome.failure().has_value());
    EXPECT_EQ(LastLines(run.console_text, 4), "Integrity check: program file intact.\r\n\r\n" +
                                                  c.message + "\r\n" + c.explanation + "\r\n");
    // Nothing was changed or created.
    EXPECT_EQ(CallsOf(files, CallKind::kWrite) + CallsOf(files, CallKind::kCreate) +
                  CallsOf(files, CallKind::kTruncate),
              0);
    EXPECT_EQ(files.open_handles(), 0);
  }
}

// Several variants of the log and no exact name: a run that writes no line
// ends as any other; the first failure stops the run as a log that does not
// open, before its message is posted, having changed nothing.
TEST(DataFileNames, SeveralVariantsOfTheLogStopTheRunOnlyWhenALineMustBeWritten) {
  for (const bool cloaked : {false, true}) {
    SCOPED_TRACE(cloaked ? "a cloak fails" : "nobody cloaked");
    MemoryFileSystem files;
    const HostData data = cloaked ? ThreeFailures() : MakeHostData(151, {});
    PutHostData(files, data);
    for (const std::string& variant : InFolder({"TWOPENG.DAT", "Twopeng.dat"})) {
      files.Put(variant, {'x'});
    }
    FixedClock clock;
    const InProcessRun run = RunInProcess({"1", kDataPath}, files, clock);
    EXPECT_EQ(files.Contents(PlayersName()), data.players);
    EXPECT_EQ(files.Contents(ShipsName()), data.ships);
    EXPECT_FALSE(files.Has(LogName()));
    if (!cloaked) {
      EXPECT_EQ(run.outcome.exit_status(), 0);
      EXPECT_EQ(files.Contents(MessagesName()), data.messages);
      continue;
    }
    EXPECT_EQ(run.outcome.exit_status(), 5);
    ASSERT_TRUE(run.outcome.failure().has_value());
    EXPECT_EQ(*run.outcome.failure(), (IoFailure{5, HostFile::kEventLog, FileOperation::kOpen}));
    EXPECT_EQ(files.Contents(MessagesName()), data.messages);
    EXPECT_EQ(LastLines(run.console_text, 1),
              "Could not open the log in data/: several files match twopeng.dat (TWOPENG.DAT, "
              "Twopeng.dat); rename the one to use to twopeng.dat.\r\n");
  }
}

TEST(DataFileNames, AFolderThatCannotBeListedLeavesTheExactNames) {
  MemoryFileSystem files;
  const HostData data = ThreeFailures();
  files.Put(Upper(PlayersName()), data.players);
  files.Put(ShipsName(), data.ships);
  files.Put(MessagesName(), data.messages);
  files.SetFaultRule([](const FileCall& call) -> std::optional<Fault> {
    if (call.kind == CallKind::kList) return FailWith(ErrorKind::kDenied);
    return std::nullopt;
  });
  FixedClock clock;
  const InProcessRun run = RunInProcess({"1", kDataPath}, files, clock);
  EXPECT_EQ(run.outcome.exit_status(), 1);
  EXPECT_NE(run.console_text.find("\r\nError: TWDATA.DAT not found.\r\n"), std::string::npos);
  EXPECT_EQ(files.Contents(Upper(PlayersName())), data.players);
}

}  // namespace
}  // namespace glimrax::testing
