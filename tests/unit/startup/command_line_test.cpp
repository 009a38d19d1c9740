// The command line: which words are options, what they ask for, and what is
// left for `prob datapath`. A number is never an option, so every command
// line that ran before the options came runs as it did.
#include "startup/command_line.h"

#include <gtest/gtest.h>

namespace glimrax {
namespace {

using Request = CommandLine::Request;
using Words = std::vector<std::string>;

TEST(CommandLine, ReadsTheOptionsWhereverTheyStandBeforeTheirEnd) {
  const struct {
    Words arguments;
    Request request;
    bool dry_run, independent;
    Words operands;
  } cases[] = {
      {{"5", "data"}, Request::kRun, false, false, {"5", "data"}},
      // Options count after the operands too; plain words after the second
      // are operands, which the run ignores.
      {{"5", "data", "-n"}, Request::kRun, true, false, {"5", "data"}},
      {{"5", "data", "--dry-run"}, Request::kRun, true, false, {"5", "data"}},
      {{"5", "-i", "data", "x", "-n"}, Request::kRun, true, true, {"5", "data", "x"}},
      {{"5", "data", "-7", "more"}, Request::kRun, false, false, {"5", "data", "-7", "more"}},
      {{"5", "data", "--", "-n"}, Request::kRun, false, false, {"5", "data", "-n"}},
      {{"--", "5", "data", "--help"}, Request::kRun, false, false, {"5", "data", "--help"}},
      {{}, Request::kRun, false, false, {}},
      // Numbers stay prob, also negative and hexadecimal ones and those the
      // parse refuses, as before.
      {{"-5", "data"}, Request::kRun, false, false, {"-5", "data"}},
      {{"-$10", "data"}, Request::kRun, false, false, {"-$10", "data"}},
      {{"-99999999999", "data"}, Request::kRun, false, false, {"-99999999999", "data"}},
      {{"-", "data"}, Request::kRun, false, false, {"-", "data"}},
      {{"-+5", "data"}, Request::kRun, false, false, {"-+5", "data"}},
      {{"-n", "1", "data"}, Request::kRun, true, false, {"1", "data"}},
      {{"--dry-run", "1", "data"}, Request::kRun, true, false, {"1", "data"}},
      {{"-i", "1", "data"}, Request::kRun, false, true, {"1", "data"}},
      {{"--independent", "-n", "1", "data"}, Request::kRun, true, true, {"1", "data"}},
      {{"-in", "1", "data"}, Request::kRun, true, true, {"1", "data"}},
      {{"-n", "-5", "data"}, Request::kRun, true, false, {"-5", "data"}},
      {{"--", "-5", "data"}, Request::kRun, false, false, {"-5", "data"}},
      {{"-n", "--", "-x", "data"}, Request::kRun, true, false, {"-x", "data"}},
      {{"-n", "--", "--", "data"}, Request::kRun, true, false, {"--", "data"}},
      // Too few operands are the run's to refuse, after its banner.
      {{"-n"}, Request::kRun, true, false, {}},
      {{"--"}, Request::kRun, false, false, {}},
      {{"--help"}, Request::kHelp, false, false, {}},
      {{"-h"}, Request::kHelp, false, false, {}},
      {{"--version"}, Request::kVersion, false, false, {}},
      {{"-V"}, Request::kVersion, false, false, {}},
  };
  for (const auto& c : cases) {
    const CommandLine read = ReadCommandLine(c.arguments);
    const std::string label = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(read.request, c.request) << label;
    EXPECT_EQ(read.options.dry_run, c.dry_run) << label;
    EXPECT_EQ(read.options.independent_draws, c.independent) << label;
    EXPECT_EQ(read.operands, c.operands) << label;
  }
}

TEST(CommandLine, NamesAnOptionItDoesNotKnowOrThatIsOutOfPlace) {
  const struct {
    Words arguments;
    std::string misuse;
  } cases[] = {
      {{"-x", "data"}, "invalid option -- 'x'"},
      {{"-nx", "1", "data"}, "invalid option -- 'x'"},
      {{"-N", "1", "data"}, "invalid option -- 'N'"},
      {{"--dry", "1", "data"}, "unrecognized option '--dry'"},
      {{"--dry-run=yes", "1", "data"}, "unrecognized option '--dry-run=yes'"},
      {{"-n", "--bogus", "1", "data"}, "unrecognized option '--bogus'"},
      {{"--help", "1", "data"}, "option '--help' stands alone"},
      {{"-n", "-V"}, "option '-V' stands alone"},
      {{"-h", "-h"}, "option '-h' stands alone"},
      {{"5", "data", "--help"}, "option '--help' stands alone"},
      {{"5", "data", "-h"}, "option '-h' stands alone"},
      {{"5", "data", "--version"}, "option '--version' stands alone"},
      {{"5", "data", "-x"}, "invalid option -- 'x'"},
      {{"5", "data", "-n", "--bogus"}, "unrecognized option '--bogus'"},
      // In a bundle, help and the version stand alone as well.
      {{"-nh", "5", "data"}, "option '-h' stands alone"},
      {{"-Vn", "5", "data"}, "option '-V' stands alone"},
  };
  for (const auto& c : cases) {
    const CommandLine read = ReadCommandLine(c.arguments);
    EXPECT_EQ(read.request, Request::kMisused) << c.misuse;
    EXPECT_EQ(read.misuse, c.misuse);
  }
}

}  // namespace
}  // namespace glimrax
