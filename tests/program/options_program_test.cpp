// The built program's options as operators use them: --help and --version,
// a misused option, the dry run on a copy of the demo game and on files that
// stop a real run, and independent draws, whose failures per run must be
// those of 149 independent verdicts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "expected_pass.h"
#include "host_files.h"
#include "program_process.h"
#include "program_run.h"

namespace glimrax::testing {
namespace {

const std::string kClosingLine = "Dry run: nothing was changed.\n";

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

std::string Text(const std::vector<unsigned char>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Everything of a folder that a run could change: each entry's bytes, size,
// kind, and times of last change of content and of state, in nanoseconds;
// and the folder's own times, which a created or removed entry moves.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> snapshot;
  const auto times = [](const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
           std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + " " +
           std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec);
  };
  snapshot["."] = times(folder);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string path = entry.path().string();
    const auto bytes = entry.is_regular_file() ? ReadFileBytes(path) : std::vector<unsigned char>{};
    snapshot[entry.path().filename().string()] = times(path) + " " + Text(bytes);
  }
  return snapshot;
}

int LogLines(const std::string& folder) {
  const std::string log = folder + "/twopeng.dat";
  if (!std::filesystem::exists(log)) return 0;
  return static_cast<int>(LinesOf(ReadFileBytes(log)).size());
}

// "Player #N" and how the line ends, without the name between.
std::string PlayerAndOutcome(const std::string& line) {
  const std::size_t name = line.find(" (");
  const std::size_t outcome = line.rfind(") had");
  if (name == std::string::npos || outcome == std::string::npos) return line;
  return line.substr(0, name) + line.substr(outcome);
}

class OptionsProgramTest : public ::testing::Test {
 protected:
  std::string Folder(const std::string& name) const { return folder_.path() + "/" + name; }

  // The demo game, made by the demo data tool, in `name`.
  void MakeDemoGame(const std::string& name) {
    const ProgramRun made =
        RunProgram(GLIMRAX_PYTHON3, {"-B", GLIMRAX_DEMO_DATA_TOOL, "make", Folder(name)});
    ASSERT_EQ(made.exit_status, 0) << made.standard_error;
  }
  void WriteGame(const std::string& name, const HostData& data) {
    std::filesystem::create_directory(Folder(name));
    WriteFileBytes(Folder(name) + "/twdata.dat", data.players);
    WriteFileBytes(Folder(name) + "/ShipFile.dat", data.ships);
    WriteFileBytes(Folder(name) + "/twsmf.dat", data.messages);
  }
  ProgramRun Run(const std::vector<std::string>& arguments) {
    return RunProgram(GLIMRAX_PROGRAM, arguments);
  }

  TemporaryFolder folder_{Storage::kMemory};
};

TEST_F(OptionsProgramTest, HelpAndVersionGoToStandardOutputWithStatusZero) {
  for (const char* option : {"--help", "-h"}) {
    const ProgramRun run = Run({option});
    EXPECT_EQ(run.exit_status, 0) << option;
    EXPECT_EQ(run.standard_error, "") << option;
    EXPECT_TRUE(StartsWith(run.standard_output, "Usage: glimrax [OPTION]... prob datapath\n"))
        << run.standard_output;
    for (const char* told : {"-n, --dry-run", "-i, --independent", "-V, --version", "$64",
                             "Exit status:\n    0  ", "\n   75  ", "\n  255  ", "man glimrax"}) {
      EXPECT_NE(run.standard_output.find(told), std::string::npos) << told;
    }
  }
  for (const char* option : {"--version", "-V"}) {
    const ProgramRun run = Run({option});
    EXPECT_EQ(run.exit_status, 0) << option;
    EXPECT_EQ(run.standard_error, "") << option;
    EXPECT_TRUE(StartsWith(run.standard_output,
                           "glimrax 1.01\nCopyright (c) 2026 the Glimrax developers\n"
                           "License MIT"))
        << run.standard_output;
  }
}

// Help that cannot be written is a failure, as in GNU programs: on a full
// disk, or into a pipe whose reader has gone.
TEST_F(OptionsProgramTest, HelpThatCannotBeWrittenEndsWithStatusOne) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::close(pipe_ends[0]);
  const struct {
    const char* label;
    int output;
  } cases[] = {{"a full disk", full}, {"a closed pipe", pipe_ends[1]}};
  for (const auto& c : cases) {
    for (const char* option : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(c.label) + ", " + option);
      StandardStreams streams;
      streams.output = c.output;
      const ProcessEnd end = WaitForProgram(StartProgram(GLIMRAX_PROGRAM, {option}, streams));
      EXPECT_EQ(end.signal, 0);
      EXPECT_EQ(end.exit_status, 1);
    }
  }
  ::close(full);
  ::close(pipe_ends[1]);
}

TEST_F(OptionsProgramTest, AMisusedOptionIsNamedAndNoRunStarts) {
  WriteGame("game", MakeHostData(151, {{5, {"Ann", 2001, 0}}}));
  const auto before = Snapshot(Folder("game"));
  const struct {
    std::vector<std::string> arguments;
    std::string line;
  } cases[] = {
      {{"-x", Folder("game")}, "glimrax: invalid option -- 'x'\n"},
      {{"-nq", "1", Folder("game")}, "glimrax: invalid option -- 'q'\n"},
      {{"--bogus", "1", Folder("game")}, "glimrax: unrecognized option '--bogus'\n"},
      {{"--help", "1", Folder("game")}, "glimrax: option '--help' stands alone\n"},
      {{"-n", "-V"}, "glimrax: option '-V' stands alone\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = Run(c.arguments);
    EXPECT_EQ(run.exit_status, 1) << c.line;
    EXPECT_EQ(run.standard_error, c.line + "Try 'glimrax --help' for more information.\n");
    EXPECT_EQ(run.standard_output, "");
  }
  EXPECT_EQ(Snapshot(Folder("game")), before);
}

// Options count wherever they stand before "--", after the operands too, as
// in GNU programs: each one after `prob datapath` does what it does in front
// of them, and one the program does not know changes nothing.
TEST_F(OptionsProgramTest, OptionsAfterTheOperandsCountAsInFrontOfThem) {
  WriteGame("game", MakeHostData(151, {{5, {"Ann", 2001, 0}}, {9, {"Bo", 2400, 3}}}));
  const auto before = Snapshot(Folder("game"));
  const std::string failure = "Player #5 (Ann) had cloaking failer\n";
  const struct {
    std::vector<std::string> arguments;
    int exit_status;
    std::string shown;  // the start of standard error, or a line in it
  } cases[] = {
      {{"1", Folder("game"), "-n"}, 0, kClosingLine},
      {{"1", Folder("game"), "--dry-run"}, 0, kClosingLine},
      {{"1", "-n", Folder("game")}, 0, kClosingLine},
      {{"1", Folder("game"), "-i", "-n"}, 0, kClosingLine},
      {{"1", Folder("game"), "word", "-n"}, 0, kClosingLine},
      {{"1", Folder("game"), "--help"}, 1, "glimrax: option '--help' stands alone\n"},
      {{"1", Folder("game"), "-h"}, 1, "glimrax: option '-h' stands alone\n"},
      {{"1", Folder("game"), "-V"}, 1, "glimrax: option '-V' stands alone\n"},
      {{"1", Folder("game"), "-x"}, 1, "glimrax: invalid option -- 'x'\n"},
      {{"1", Folder("game"), "--bogus"}, 1, "glimrax: unrecognized option '--bogus'\n"},
      {{"-nh", "1", Folder("game")}, 1, "glimrax: option '-h' stands alone\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = Run(c.arguments);
    const std::string label = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(run.exit_status, c.exit_status) << label;
    EXPECT_NE(run.standard_error.find(c.shown), std::string::npos) << label << run.standard_error;
    if (c.shown == kClosingLine) {
      EXPECT_NE(run.standard_error.find(failure), std::string::npos) << label;
    } else {
      EXPECT_EQ(run.standard_error, c.shown + "Try 'glimrax --help' for more information.\n");
    }
    EXPECT_TRUE(Snapshot(Folder("game")) == before) << label << " changed the game";
  }
  // After "--" every word is an operand, and the third and later are
  // ignored: this run is real.
  const ProgramRun real = Run({"1", "--", Folder("game"), "-n"});
  EXPECT_EQ(real.exit_status, 0);
  EXPECT_EQ(real.standard_error.find(kClosingLine), std::string::npos);
  EXPECT_TRUE(Snapshot(Folder("game")) != before);
}

// What follows the options is refused as the same words were refused
// before the options came; a dry run still ends with its closing line.
TEST_F(OptionsProgramTest, TheWordsAfterTheOptionsAreReadAsBefore) {
  WriteGame("game", MakeHostData(151, {}));
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> as_before;
    std::string refusal;
    bool dry_run;
  } cases[] = {
      {{"-n"}, {}, "Calling Syntax: GLIMRAX prob datapath\n", true},
      {{"-n", "--", "-x", Folder("game")}, {"12x", Folder("game")}, "Error in number.\n", true},
      {{"--", "-5", Folder("game")},
       {"-5", Folder("game")},
       "Error: the probability must not be negative.\n",
       false},
      {{"-i", "-5", Folder("game")},
       {"-5", Folder("game")},
       "Error: the probability must not be negative.\n",
       false},
  };
  for (const auto& c : cases) {
    const ProgramRun run = Run(c.arguments);
    const ProgramRun before = Run(c.as_before);
    EXPECT_EQ(run.exit_status, 1) << c.refusal;
    EXPECT_EQ(before.exit_status, 1) << c.refusal;
    EXPECT_EQ(run.standard_error, before.standard_error + (c.dry_run ? kClosingLine : ""));
    EXPECT_NE(run.standard_error.find(kPlainBanner), std::string::npos);
    EXPECT_NE(run.standard_error.find(c.refusal), std::string::npos);
  }
}

TEST_F(OptionsProgramTest, ADryRunOnTheDemoGameShowsEveryFailureAndChangesNothing) {
  for (const bool with_log : {true, false}) {
    SCOPED_TRACE(with_log ? "with a log" : "without a log");
    std::filesystem::remove_all(Folder("dry"));
    std::filesystem::remove_all(Folder("real"));
    MakeDemoGame("dry");
    if (!with_log) std::filesystem::remove(Folder("dry") + "/twopeng.dat");
    std::filesystem::copy(Folder("dry"), Folder("real"));
    const auto before = Snapshot(Folder("dry"));

    const ProgramRun dry = Run({"--dry-run", "1", Folder("dry")});
    EXPECT_EQ(dry.exit_status, 0);
    EXPECT_EQ(dry.standard_output, "");
    EXPECT_EQ(Snapshot(Folder("dry")), before);

    // The real run on the copy shows the same failures, and its log holds
    // them after the old lines.
    // The demo log ends in an end mark, which the run cuts before its lines.
    const std::string old_log =
        with_log ? Text(ReadFileBytes(Folder("real") + "/twopeng.dat")) : "";
    const auto old_lines = std::count(old_log.begin(), old_log.end(), '\n');
    const ProgramRun real = Run({"1", Folder("real")});
    EXPECT_EQ(real.exit_status, 0);
    EXPECT_EQ(dry.standard_error, real.standard_error + kClosingLine);
    // The console shows names in the host game's character set, the log
    // holds their bytes: the players and the outcomes are compared.
    const std::vector<std::string> lines = LinesOf(ReadFileBytes(Folder("real") + "/twopeng.dat"));
    std::vector<std::string> logged;
    for (auto line = lines.begin() + old_lines; line != lines.end(); ++line) {
      logged.push_back(PlayerAndOutcome(*line));
    }
    std::vector<std::string> shown;
    std::size_t at = dry.standard_error.find("Player #");
    while (at != std::string::npos) {
      const std::size_t end = dry.standard_error.find('\n', at);
      shown.push_back(PlayerAndOutcome(dry.standard_error.substr(at, end - at)));
      at = dry.standard_error.find("Player #", end);
    }
    EXPECT_EQ(shown, logged);
    EXPECT_GE(logged.size(), 10u);
    EXPECT_TRUE(StartsWith(dry.standard_error,
                           kPlainBanner + "Probability of cloak failer: 1\n\nPlayer #"));
  }
}

// A failure that a real run meets before it writes: the log is a folder.
// The dry run stops at the same place with the same error line; neither has
// posted a message.
TEST_F(OptionsProgramTest, ADryRunStopsWhereARealRunStops) {
  WriteGame("dry", MakeHostData(151, {{12, {"Ann", 2001, 0}}, {13, {"Bob", 2001, 0}}}));
  std::filesystem::create_directory(Folder("dry") + "/twopeng.dat");
  std::filesystem::copy(Folder("dry"), Folder("real"), std::filesystem::copy_options::recursive);
  const auto before = Snapshot(Folder("dry"));
  const ProgramRun dry = Run({"-n", "0", Folder("dry")});
  const ProgramRun real = Run({"0", Folder("real")});
  EXPECT_EQ(real.exit_status, 5);
  EXPECT_EQ(dry.exit_status, 5);
  EXPECT_EQ(dry.standard_output, "Runtime error 005 at 0004:0001.\r\n");
  EXPECT_EQ(dry.standard_output, real.standard_output);
  // The console names the folder of each.
  std::string dry_console = dry.standard_error;
  for (std::size_t at; (at = dry_console.find(Folder("dry"))) != std::string::npos;) {
    dry_console.replace(at, Folder("dry").size(), Folder("real"));
  }
  EXPECT_EQ(dry_console, real.standard_error + kClosingLine);
  EXPECT_EQ(Snapshot(Folder("dry")), before);
  EXPECT_TRUE(ReadFileBytes(Folder("real") + "/twsmf.dat") ==
              ReadFileBytes(Folder("dry") + "/twsmf.dat"));
}

// The smallest `lo` and largest `hi` with P(X < lo) + P(X > hi) <= tail for X
// binomial with n trials of odds one half, from the exact probabilities.
std::pair<int, int> CentralInterval(int n, double tail) {
  const auto probability = [n](int k) {
    return std::exp(std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0) -
                    n * std::log(2.0));
  };
  // The distribution is symmetric: each side may hold half of the tail.
  int lo = 0;
  double below = 0;
  while (below + probability(lo) <= tail / 2) below += probability(lo++);
  return {lo, n - lo};
}

HostData EveryPlayerCloakedWithALargeReserve() {
  std::vector<std::pair<int, PlayerSetup>> cloaked;
  for (int p = 2; p <= 150; ++p) cloaked.push_back({p, {"P" + std::to_string(p), 2001, 30000}});
  return MakeHostData(151, cloaked);
}

// With odds of 2, each of the 149 cloaked players fails with probability 1/2
// (two draws below 2 are equal half of the time), independently: a run's
// failures are binomial(149, 1/2), and five runs' binomial(745, 1/2). Every
// failure recloaks, so each run finds all 149 cloaked. The test fails when a
// run's count, or the total, lies outside its exact central interval: for
// each run the one with tails of 1e-7 (42 to 107 of 149), for the total the
// one with tails of 5e-7 (304 to 441 of 745, 5 standard deviations either
// side of 372.5). By the union bound a correct program fails it with odds
// below 5 * 1e-7 + 5e-7 = 1e-6. The clock-seeded draws, whose players share
// one or two verdicts a run, give runs of 0 or 149 failures and fail it
// nearly always.
TEST_F(OptionsProgramTest, IndependentDrawsFailEachCloakOnItsOwn) {
  constexpr int kRuns = 5;
  constexpr int kPlayers = 149;
  WriteGame("game", EveryPlayerCloakedWithALargeReserve());
  const auto [run_lo, run_hi] = CentralInterval(kPlayers, 1e-7);
  const auto [total_lo, total_hi] = CentralInterval(kRuns * kPlayers, 5e-7);
  ASSERT_EQ(std::make_pair(run_lo, run_hi), std::make_pair(42, 107));
  ASSERT_EQ(std::make_pair(total_lo, total_hi), std::make_pair(304, 441));
  int total = 0;
  for (int run = 0; run < kRuns; ++run) {
    const int before = LogLines(Folder("game"));
    ASSERT_EQ(Run({"--independent", "2", Folder("game")}).exit_status, 0);
    const int failures = LogLines(Folder("game")) - before;
    EXPECT_GE(failures, run_lo) << "run " << run;
    EXPECT_LE(failures, run_hi) << "run " << run;
    total += failures;
  }
  EXPECT_GE(total, total_lo);
  EXPECT_LE(total, total_hi);
}

TEST_F(OptionsProgramTest, IndependentDrawsAtOddsZeroAndOneFailEveryCloak) {
  for (const char* prob : {"0", "1"}) {
    std::filesystem::remove_all(Folder("game"));
    WriteGame("game", EveryPlayerCloakedWithALargeReserve());
    const ProgramRun run = Run({"-i", prob, Folder("game")});
    EXPECT_EQ(run.exit_status, 0) << prob;
    EXPECT_EQ(LogLines(Folder("game")), 149) << prob;
  }
}

}  // namespace
}  // namespace glimrax::testing
