// Start-up in-process: the order of the file checks and opens, and the
// colours of the lines it shows.
#include <gtest/gtest.h>

#include <cerrno>

#include "in_process_run.h"
#include "system/system_error.h"

namespace glimrax::testing {
namespace {

std::vector<std::string> OpenedNames(const MemoryFileSystem& files) {
  std::vector<std::string> names;
  for (const FileCall& call : files.calls()) {
    if (call.kind == CallKind::kOpen) names.push_back(call.name);
  }
  return names;
}

// Each record file's check is its open, kept for the pass: the files open
// in the order of the checks, once each, and none closes before the pass.
TEST(Startup, ChecksAndOpensEachRecordFileOnceInTheOrderOfTheChecks) {
  MemoryFileSystem files;
  PutHostData(files, MakeHostData(151, {}));
  FixedClock clock;
  const InProcessRun run = RunInProcess({"5", "data"}, files, clock);
  EXPECT_EQ(run.outcome.exit_status(), 0);
  EXPECT_EQ(OpenedNames(files),
            (std::vector<std::string>{PlayersName(), MessagesName(), ShipsName()}));
  std::size_t first_close = 0;
  while (files.calls()[first_close].kind != CallKind::kClose) ++first_close;
  EXPECT_EQ(files.calls()[first_close - 1].kind, CallKind::kRead);
}

TEST(Startup, ReportsOnlyTheFirstMissingFile) {
  const struct {
    bool players, messages, ships;
    const char* message;
    std::string missing_name;
  } cases[] = {
      {false, false, false, "Error: TWDATA.DAT not found.", PlayersName()},
      {true, false, false, "Error: TWSMF.DAT not found.", MessagesName()},
      {true, true, false, "Error: SHIPFILE.DAT not found.", ShipsName()},
      {false, true, true, "Error: TWDATA.DAT not found.", PlayersName()},
      {true, false, true, "Error: TWSMF.DAT not found.", MessagesName()},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    const HostData data = MakeHostData(151, {});
    if (c.players) files.Put(PlayersName(), data.players);
    if (c.messages) files.Put(MessagesName(), data.messages);
    if (c.ships) files.Put(ShipsName(), data.ships);
    FixedClock clock;
    const InProcessRun run = RunInProcess({"5", "data/"}, files, clock);
    EXPECT_EQ(run.outcome.exit_status(), 1);
    EXPECT_FALSE(run.outcome.failure().has_value());
    const std::string tail =
        std::string(c.message) + "\r\nCannot open " + c.missing_name +
        " for reading and writing: " + SystemErrorText(SystemErrorOf(ErrorKind::kNotFound)) +
        ".\r\n";
    ASSERT_GE(run.console_text.size(), tail.size());
    EXPECT_EQ(run.console_text.substr(run.console_text.size() - tail.size()), tail);
    EXPECT_EQ(files.open_handles(), 0);
  }
}

TEST(Startup, AReadOnlyPlayerFileCountsAsMissing) {
  MemoryFileSystem files;
  const HostData data = MakeHostData(151, {});
  PutHostData(files, data);
  files.PutReadOnly(PlayersName(), data.players);
  FixedClock clock;
  const InProcessRun run = RunInProcess({"5", "data"}, files, clock);
  EXPECT_EQ(run.outcome.exit_status(), 1);
  EXPECT_NE(run.console_text.find("Error: TWDATA.DAT not found."), std::string::npos);
}

TEST(Startup, AFailedOpenStopsWithTheSystemsCode) {
  const struct {
    std::string name;
    IoFailure failure;
  } cases[] = {
      {MessagesName(), {4, HostFile::kMessages, FileOperation::kOpen}},
      {ShipsName(), {4, HostFile::kShips, FileOperation::kOpen}},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    PutHostData(files, MakeHostData(151, {}));
    // No handle is left for the file while the files checked before it are
    // open: the checks start over one at a time (its second open), and the
    // files are then opened in the order of their numbers (its third open),
    // where the handles run out again.
    int opens_of_name = 0;
    files.SetFaultRule([&](const FileCall& call) -> std::optional<Fault> {
      if (call.kind != CallKind::kOpen || call.name != c.name) return std::nullopt;
      ++opens_of_name;
      if (opens_of_name == 1 || opens_of_name == 3) return FailWith(ErrorKind::kTooManyOpenFiles);
      return std::nullopt;
    });
    FixedClock clock;
    const InProcessRun run = RunInProcess({"5", "data"}, files, clock);
    EXPECT_EQ(run.outcome.exit_status(), c.failure.code);
    ASSERT_TRUE(run.outcome.failure().has_value());
    EXPECT_EQ(*run.outcome.failure(), c.failure);
    EXPECT_EQ(run.console_text.find("Probability"), std::string::npos);
  }
}

TEST(Startup, ShowsEachLineInItsColours) {
  MemoryFileSystem files;
  PutHostData(files, MakeHostData(151, {}));
  FixedClock clock;
  const InProcessRun run = RunInProcess({"100", "data"}, files, clock);
  const std::string& text = run.console_text;
  // Glyph i of the console text has glyph_attributes[i]; count glyphs only.
  std::string glyphs;
  for (const char c : text) {
    if (c != '\r' && c != '\n') glyphs += c;
  }
  ASSERT_EQ(glyphs.size(), run.glyph_attributes.size());
  // A part that is not there has no attribute: 0xFF, which none of the
  // expected ones is.
  const auto attribute_of = [&](const std::string& part) -> TextAttribute {
    const std::size_t at = glyphs.find(part);
    if (at == std::string::npos) {
      ADD_FAILURE() << "no " << part << " in " << text;
      return 0xFF;
    }
    for (std::size_t i = at; i < at + part.size(); ++i) {
      EXPECT_EQ(run.glyph_attributes[i], run.glyph_attributes[at]) << part;
    }
    return run.glyph_attributes[at];
  };
  EXPECT_EQ(attribute_of("Glimrax v1.01"), 0x01);
  EXPECT_EQ(attribute_of("Random cloak failures"), 0x09);
  EXPECT_EQ(attribute_of("Integrity check"), 0x09);
  EXPECT_EQ(attribute_of("Probability of cloak failer: "), 0x0C);
  EXPECT_EQ(attribute_of("100"), 0x0F);
  EXPECT_EQ(text.substr(text.size() - 7), "100\r\n\r\n");
}

}  // namespace
}  // namespace glimrax::testing
