// What a run leaves when it is stopped at any moment by a kill, a power loss
// or a kernel crash. A run in which every cloak fails is recorded call by
// call through the file system; the states that each model of the system
// allows are built from that record (crash_states.h), and the program runs
// once more, to its end, on each. A state may show no more than a kill
// could: per player, the records changed only with the player's message and
// log line, no line without its message, at most the last player told and
// not written back, every waiting message and old line kept, and nothing
// incomplete but the last message record and the last line. After the next
// run every message record and every line is whole, and each line of that
// run has its message.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "crash_states.h"
#include "gamefiles/cloak_failure_writes.h"
#include "gamefiles/event_log.h"
#include "gamefiles/write_remains.h"
#include "in_process_run.h"
#include "partial_pass.h"

namespace glimrax::testing {
namespace {

// Every player from 2 to 150 cloaked, with reserves 0, 1 and 3 in turn: each
// cloak fails, and either record file changes.
HostData EveryPlayerFailing() {
  std::vector<std::pair<int, PlayerSetup>> players;
  const std::int16_t reserves[] = {0, 1, 3};
  for (int number = 2; number <= 150; ++number) {
    players.push_back({number,
                       {"Cloaked " + std::to_string(number),
                        static_cast<std::int16_t>(2001 + number), reserves[number % 3]}});
  }
  return MakeHostData(151, players, 5);
}

// Players 3 (no reserve) and 4 (one reserve unit) cloaked, and 22 waiting
// messages, so that the first new record crosses a 4 KiB boundary.
HostData TwoFailing() {
  return MakeHostData(151, {{3, {"Lina", 2100, 0}}, {4, {"Oskar", 2200, 1}}}, 22);
}

struct Game {
  const char* label;
  HostData data;
  std::optional<Bytes> log;
};

const Game& GameOf(int which) {
  static const Game kGames[] = {
      {"every player failing, a log ending in its end mark", EveryPlayerFailing(), MarkedLog()},
      {"two failures, no log yet", TwoFailing(), std::nullopt},
  };
  return kGames[which];
}

// The message and the line that one failure of the recorded run writes,
// byte for byte.
struct Written {
  Bytes message;
  Bytes line;  // with its CR LF
};

std::vector<Written> WrittenByTheRun(const std::vector<CloakFailureEffect>& effects) {
  std::vector<Written> written;
  for (const CloakFailureEffect& effect : effects) {
    const MessageRecord message =
        MakeMessageRecord(effect.message_text, static_cast<std::int16_t>(effect.player),
                          kCloakFailureSender, FixedClock().Now());
    written.push_back(
        Written{Bytes(message.bytes.begin(), message.bytes.end()), LoggedBytes(effect.line)});
  }
  return written;
}

bool EqualAt(const Bytes& bytes, std::size_t at, const Bytes& part) {
  return at + part.size() <= bytes.size() &&
         std::equal(part.begin(), part.end(), bytes.begin() + static_cast<long>(at));
}

// How far a crashed run's effects reach in the files: whole messages, whole
// lines and written-back records, each counted from the first failure on
// for as long as they follow the run's order.
struct Reach {
  std::size_t records = 0;
  std::size_t messages = 0;
  std::size_t lines = 0;
  std::size_t messages_end = 0;  // where the last whole message ends
  std::size_t lines_end = 0;     // where the last whole line ends
};

class Judge {
 public:
  explicit Judge(const Game& game)
      : game_(game), effects_(EffectsAtProbZero(game.data)), written_(WrittenByTheRun(effects_)) {
    if (game.log) old_text_ = OldLogText();
  }

  std::size_t failures() const { return written_.size(); }

  // The problems of a crashed state, and how far it reached.
  std::string Crashed(const FileSet& files, Reach& reach) const {
    int written_back = 0;
    std::string problems = CheckRecordsInPassOrder(game_.data, effects_, files.at(PlayersName()),
                                                   files.at(ShipsName()), written_back);
    reach.records = static_cast<std::size_t>(written_back);
    const Bytes& messages = files.at(MessagesName());
    const Bytes& old_messages = game_.data.messages;
    if (!StartsWith(messages, old_messages)) problems += "waiting messages lost; ";
    reach.messages_end = old_messages.size();
    while (reach.messages < written_.size() &&
           EqualAt(messages, reach.messages_end, written_[reach.messages].message)) {
      reach.messages_end += kMessageRecordSize;
      ++reach.messages;
    }
    if (messages.size() > reach.messages_end + kMessageRecordSize) {
      problems += "more than the last message record is not the next message; ";
    }

    const auto log = files.find(LogName());
    if (log == files.end()) {
      if (game_.log) problems += "the log vanished; ";
    } else if (!game_.log || log->second != *game_.log) {
      if (!StartsWith(log->second, old_text_)) problems += "old log text lost; ";
      reach.lines_end = old_text_.size();
      while (reach.lines < written_.size() &&
             EqualAt(log->second, reach.lines_end, written_[reach.lines].line)) {
        reach.lines_end += written_[reach.lines].line.size();
        ++reach.lines;
      }
      if (log->second.size() > reach.lines_end + kLongestLogLine + 2) {
        problems += "more than the last line is not the next line; ";
      }
    }

    // Per failure: message, then line, then records, as a kill leaves them.
    if (reach.records > reach.lines) problems += "records written back without their line; ";
    if (reach.lines > reach.messages) problems += "a line without its message; ";
    if (reach.messages > reach.records + 1) {
      problems += "more than the last player told and not written back; ";
    }
    return problems;
  }

  // The problems after the next run on a crashed state.
  std::string NextRun(const FileSet& crashed, const Reach& reach, const InProcessRun& run,
                      const FileSet& files) const {
    std::string problems;
    if (run.outcome.exit_status() != 0) {
      problems += "the next run ended " + std::to_string(run.outcome.exit_status()) + "; ";
    }
    const Bytes& messages = files.at(MessagesName());
    const Bytes kept_messages(
        crashed.at(MessagesName()).begin(),
        crashed.at(MessagesName()).begin() + static_cast<long>(reach.messages_end));
    if (!StartsWith(messages, kept_messages)) problems += "the next run lost messages; ";
    std::size_t posts = 0;
    for (std::size_t at = reach.messages_end; at < messages.size(); at += kMessageRecordSize) {
      if (at + kMessageRecordSize > messages.size() ||
          !IsStartOfPostedRecord(std::span(messages).subspan(at, kMessageRecordSize))) {
        problems += "a message record that is not whole after the next run; ";
        break;
      }
      ++posts;
    }

    const auto log = files.find(LogName());
    const Bytes no_log;
    const Bytes& text = log == files.end() ? no_log : log->second;
    const auto crashed_log = crashed.find(LogName());
    const Bytes kept_text =
        crashed_log == crashed.end() || reach.lines_end == 0
            ? old_text_
            : Bytes(crashed_log->second.begin(),
                    crashed_log->second.begin() + static_cast<long>(reach.lines_end));
    if (!StartsWith(text, kept_text)) problems += "the next run lost log text; ";
    std::size_t lines = 0;
    std::size_t start = kept_text.size();
    for (std::size_t at = start; at + 1 < text.size(); ++at) {
      if (text[at] != '\r' || text[at + 1] != '\n') continue;
      const std::string line(text.begin() + static_cast<long>(start),
                             text.begin() + static_cast<long>(at));
      const bool whole =
          line.starts_with(kFailureLineStart) &&
          (line.ends_with(kCloakDropped.line_ending) || line.ends_with(kRecloaked.line_ending)) &&
          line.find('\0') == std::string::npos;
      if (!whole) problems += "a line that is not a whole failure line after the next run; ";
      ++lines;
      start = at + 2;
    }
    if (start < text.size()) problems += "the log ends in an incomplete line after the next run; ";
    if (posts != lines) problems += "a line of the next run without its message; ";
    return problems;
  }

 private:
  const Game& game_;
  const std::vector<CloakFailureEffect> effects_;
  const std::vector<Written> written_;
  Bytes old_text_;
};

struct Case {
  int game;
  CrashModel model;
};

class CrashStateTest : public ::testing::TestWithParam<Case> {};

TEST_P(CrashStateTest, NoStateShowsMoreThanAKillAndTheNextRunMakesEveryRecordAndLineWhole) {
  const auto started = std::chrono::steady_clock::now();
  const Game& game = GameOf(GetParam().game);
  const CrashModel model = GetParam().model;
  MemoryFileSystem disk;
  PutHostData(disk, game.data);
  if (game.log) disk.Put(LogName(), *game.log);
  const FileSet before = Snapshot(disk);
  ChangeRecordingFileSystem recorder(disk);
  FixedClock clock;
  ASSERT_EQ(RunInProcess(kEveryCloakFails, recorder, clock).outcome.exit_status(), 0);
  const std::vector<FileChange>& changes = recorder.changes();
  int syncs = 0;
  for (const FileChange& change : changes) {
    syncs += change.kind == ChangeKind::kSync || change.kind == ChangeKind::kSyncFolder;
  }

  const Judge judge(game);
  int states = 0;
  int beyond_prefixes = 0;
  int broken = 0;
  std::string examples;
  ForEachCrashState(before, changes, model, CrashStateChoice{8, 2000, 20261224},
                    [&](const CrashState& state) {
                      ++states;
                      beyond_prefixes += state.family != CrashFamily::kPrefix;
                      Reach reach;
                      std::string problems = judge.Crashed(state.files, reach);
                      MemoryFileSystem files;
                      PutFiles(files, state.files);
                      FixedClock next_clock;
                      const InProcessRun next = RunInProcess(kEveryCloakFails, files, next_clock);
                      problems += judge.NextRun(state.files, reach, next, Snapshot(files));
                      if (problems.empty()) return;
                      if (++broken <= 5) examples += state.how + ": " + problems + "\n";
                    });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf(
      "[ figures  ] %s, %s: %d of %d crash states lose or corrupt (%d beyond the prefixes); "
      "the run made %zu changes for %zu failures, %d of them syncs (%.1f s)\n",
      ModelName(model), game.label, broken, states, beyond_prefixes, changes.size(),
      judge.failures(), syncs, seconds);
  EXPECT_EQ(broken, 0) << examples;
  // Without states beyond the prefixes of the run the test would prove little.
  EXPECT_GT(beyond_prefixes, 0);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& tested) {
  static const char* const kGameNames[] = {"EveryPlayerFailing", "TwoFailuresNoLog"};
  static const char* const kModelNames[] = {"Kill", "OrderedJournal", "Weakest"};
  return std::string(kGameNames[tested.param.game]) + "_" +
         kModelNames[static_cast<int>(tested.param.model)];
}

INSTANTIATE_TEST_SUITE_P(
    Models, CrashStateTest,
    ::testing::Values(Case{0, CrashModel::kKill}, Case{0, CrashModel::kOrderedJournal},
                      Case{0, CrashModel::kWeakest}, Case{1, CrashModel::kKill},
                      Case{1, CrashModel::kOrderedJournal}, Case{1, CrashModel::kWeakest}),
    CaseName);

}  // namespace
}  // namespace glimrax::testing
