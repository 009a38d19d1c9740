// Independent draws: DrawBelow on given bits (uniform by rejection, 0 for
// bounds 0 and 1), the system's source, and whole passes that take their
// draws from a source instead of the clock.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>

#include "draws/draw_below.h"
#include "expected_pass.h"
#include "in_process_run.h"
#include "system/start_up.h"

namespace glimrax::testing {
namespace {

// Hands out the bits a test gives it, then zeros, or with `error_after`
// that error once the bits are out.
class ScriptedSource final : public RandomSource {
 public:
  explicit ScriptedSource(std::deque<std::uint32_t> bits, SystemError prepare_error = {},
                          SystemError error_after = {})
      : bits_(std::move(bits)), prepare_error_(prepare_error), error_after_(error_after) {}
  SystemError Prepare() override {
    ++prepared_;
    return prepare_error_;
  }
  RandomDraw NextBits() override {
    ++taken_;
    if (bits_.empty()) return RandomDraw{0, error_after_};
    const std::uint32_t next = bits_.front();
    bits_.pop_front();
    return RandomDraw{next, {}};
  }
  int taken() const { return taken_; }
  int prepared() const { return prepared_; }

 private:
  std::deque<std::uint32_t> bits_;
  SystemError prepare_error_;
  SystemError error_after_;
  int taken_ = 0;
  int prepared_ = 0;
};

TEST(DrawBelow, RejectsTheBitsAboveTheLastWholeMultipleOfTheBound) {
  const struct {
    std::uint32_t bound;
    std::deque<std::uint32_t> bits;
    std::uint32_t draw;
    int taken;
  } cases[] = {
      {0, {7}, 0, 0},
      {1, {7}, 0, 0},
      {2, {0xFFFFFFFFu}, 1, 1},  // 2^32 is a multiple of 2: nothing is rejected
      {10, {13}, 3, 1},
      // 2^32 = 429496729 * 10 + 6: the last 6 values would favour 0 to 5.
      {10, {0xFFFFFFFAu, 0xFFFFFFFFu, 0xFFFFFFF9u}, 9, 3},
      {3, {0xFFFFFFFFu, 4}, 1, 2},  // 2^32 = 3 * 1431655765 + 1
      {32767, {32767u * 131076u, 32767u * 131076u - 1}, 32766, 2},
  };
  for (const auto& c : cases) {
    ScriptedSource source(c.bits);
    const RandomDraw draw = DrawBelow(source, c.bound);
    EXPECT_TRUE(draw.error.ok()) << c.bound;
    EXPECT_EQ(draw.value, c.draw) << c.bound;
    EXPECT_EQ(source.taken(), c.taken) << c.bound;
  }
}

// A chi-square test of the system's bits through DrawBelow.
TEST(SystemRandomSource, GivesUniformDraws) {
  const std::unique_ptr<RandomSource> system_random = MakeSystemParts().random;
  RandomSource& source = *system_random;
  ASSERT_TRUE(source.Prepare().ok());
  for (const std::uint32_t bound : {2u, 3u, 7u, 100u}) {
    std::vector<int> counts(bound, 0);
    const int total = 20000;
    for (int i = 0; i < total; ++i) {
      const RandomDraw draw = DrawBelow(source, bound);
      ASSERT_TRUE(draw.error.ok());
      ASSERT_LT(draw.value, bound);
      ++counts[draw.value];
    }
    const double expected = static_cast<double>(total) / bound;
    double chi_square = 0;
    for (const int count : counts) chi_square += (count - expected) * (count - expected) / expected;
    // Far above the 99.9999th percentile of chi-square with bound - 1
    // degrees of freedom for these bounds (at most 166 for 99).
    EXPECT_LT(chi_square, 1.5 * (bound - 1) + 40) << "bound " << bound;
  }
}

class IndependentDrawsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::pair<int, PlayerSetup>> cloaked;
    for (const int p : {3, 4, 5, 6}) cloaked.push_back({p, {"P" + std::to_string(p), 2001, 0}});
    PutHostData(files_, MakeHostData(151, cloaked));
  }
  std::vector<std::string> LogLines() const {
    return files_.Has(LogName()) ? LinesOf(files_.Contents(LogName())) : std::vector<std::string>{};
  }
  MemoryFileSystem files_;
  FixedClock clock_;
};

// Each cloaked player's verdict is its own two draws: with a clock that
// stands still, the clock's generator gives every player the same one.
TEST_F(IndependentDrawsTest, EachPlayersTwoDrawsComeFromTheSource) {
  // Players 3 to 6 draw (1, 1), (0, 1), (4, 4), (2, 3) below 5.
  ScriptedSource source({1, 1, 0, 1, 4, 4, 2, 3});
  const InProcessRun run = RunInProcess({"5", "data"}, files_, clock_, &source);
  EXPECT_EQ(run.outcome.exit_status(), 0);
  EXPECT_EQ(source.prepared(), 1);
  EXPECT_EQ(source.taken(), 8);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Player #3 (P3) had cloaking failer",
                                                  "Player #5 (P5) had cloaking failer"}));
  // The clock is read once at start-up, to see that it can be, and for the
  // two messages' stamps, never to seed.
  EXPECT_EQ(clock_.readings(), 3);
}

TEST_F(IndependentDrawsTest, OddsOfZeroAndOneStillFailEveryCloak) {
  for (const char* prob : {"0", "1"}) {
    SetUp();
    files_.Put(LogName(), {});
    ScriptedSource source({1, 2, 3, 4, 5, 6, 7, 8});
    RunInProcess({prob, "data"}, files_, clock_, &source);
    EXPECT_EQ(LogLines().size(), 4u) << prob;
  }
}

TEST_F(IndependentDrawsTest, ASourceThatCannotBeReadRefusesTheRunBeforeAnyFile) {
  const SystemError unready = SystemErrorOf(ErrorKind::kNotSupported);
  ScriptedSource source({}, unready);
  const InProcessRun run = RunInProcess({"5", "data"}, files_, clock_, &source);
  EXPECT_EQ(run.outcome.exit_status(), 1);
  EXPECT_FALSE(run.outcome.failure().has_value());
  const std::string refusal = "\r\nError: the system's random source cannot be read (" +
                              SystemErrorText(unready) + ").\r\n";
  EXPECT_NE(run.console_text.find(refusal), std::string::npos) << run.console_text;
  EXPECT_EQ(run.console_text.find("Probability"), std::string::npos);
  EXPECT_TRUE(files_.calls().empty());
}

// A source that stops giving bits in the middle of the pass stops the run as
// one that cannot be read at start-up does, with its message and status 1:
// the players before are done, the one whose draws it could not give and
// those after it are left as they are. Its error comes through the draws
// that reject bits too.
TEST_F(IndependentDrawsTest, ASourceThatStopsGivingBitsStopsTheRunBeforeThatPlayer) {
  const HostData data = MakeHostData(
      151,
      {{3, {"P3", 2001, 0}}, {4, {"P4", 2001, 0}}, {5, {"P5", 2001, 0}}, {6, {"P6", 2001, 0}}});
  // Player 3 draws (1, 1) below 5; player 4 draws 0, then bits that are
  // rejected, and then the source fails.
  PutHostData(files_, data);
  const SystemError failed = SystemErrorOf(ErrorKind::kDeviceFailure);
  ScriptedSource source({1, 1, 0, 0xFFFFFFFFu}, {}, failed);
  const InProcessRun run = RunInProcess({"5", "data"}, files_, clock_, &source);
  EXPECT_EQ(run.outcome.exit_status(), 1);
  EXPECT_FALSE(run.outcome.failure().has_value());
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Player #3 (P3) had cloaking failer"}));
  const std::string stop =
      "Player #3 (P3) had cloaking failer\r\n"
      "Error: the system's random source cannot be read (" +
      SystemErrorText(failed) + ").\r\n";
  EXPECT_NE(run.console_text.find(stop), std::string::npos) << run.console_text;
  const ExpectedPass expected = ExpectEveryCloakToFail(data, 2, 3);
  EXPECT_EQ(files_.Contents(PlayersName()), expected.players);
  EXPECT_EQ(files_.Contents(ShipsName()), expected.ships);
  EXPECT_EQ(files_.Contents(MessagesName()).size(), data.messages.size() + kMessageRecordSize);
}

}  // namespace
}  // namespace glimrax::testing
