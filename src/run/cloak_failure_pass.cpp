#include "run/cloak_failure_pass.h"

#include "draws/draw_below.h"
#include "draws/random_generator.h"
#include "gamefiles/event_log.h"
#include "gamefiles/message_file.h"
#include "gamefiles/player_record.h"
#include "gamefiles/record_range.h"
#include "gamefiles/ship_record.h"
#include "run/explanations.h"

namespace glimrax {
namespace {

// A log with several case variants and no exact name has no name: its line
// cannot be written, as for a log that does not open, and the run stops as
// one whose access to the log is denied.
constexpr IoFailure kUnchosenLog{kAccessDeniedCode, HostFile::kEventLog, FileOperation::kOpen};

// The pass's state from player to player: the open files, where this run's
// last message went, the log and where this run's first line went, and the
// generator.
class Pass {
 public:
  Pass(HostRecordFiles& files, DataFolderNames& names, RunEnvironment& environment)
      : files_(files),
        names_(names),
        environment_(environment),
        generator_(environment.clock),
        // A log made here must stay writable for the game and later runs, as
        // the message file is, whatever the umask of this run.
        log_run_(files[HostFile::kMessages].permissions) {
    log_run_.players = &files_[HostFile::kPlayers];
  }

  // The pass over the players to its end, or the stop that ended it first.
  RunOutcome VisitPlayers(std::int16_t prob);

 private:
  // A cloaked player's verdict, or the error of an independent source that
  // could not give its draws.
  struct Verdict {
    bool cloak_fails = false;
    SystemError random_source_error;
  };
  Verdict DrawVerdict(std::uint32_t bound);
  // Whether the clock has failed a reading, which then decides nothing.
  bool ClockFailed() const { return !environment_.clock.ReadingError().ok(); }
  // Refused as at start-up, with the same status, before the player whose
  // draws or message the failed reading was for: that player and those after
  // it are left as they are, those before it are done, and no message
  // carries a time of no meaning.
  RunOutcome StopForTheClock() {
    return RefuseRun(environment_.console, ClockMessage(environment_.clock.ReadingError()),
                     kClockExplanation);
  }
  void LoadRecordRanges();
  IoStatus ReadAgainFromTheFiles(std::uint16_t number);
  void ForgetRangesThatTheLogReaches();
  IoStatus FailCloak(std::uint16_t number);

  HostRecordFiles& files_;
  DataFolderNames& names_;
  RunEnvironment& environment_;
  RandomGenerator generator_;
  PostRun post_run_;
  LogRun log_run_;
  bool log_checked_ = false;
  RecordRange players_range_;
  RecordRange ships_range_;
  PlayerRecord player_;
  ShipRecord ship_;
};

// A cloaked player's two draws; equal ones are a failure.
Pass::Verdict Pass::DrawVerdict(std::uint32_t bound) {
  if (RandomSource* const source = environment_.independent_draws) {
    const RandomDraw first = DrawBelow(*source, bound);
    if (!first.error.ok()) return Verdict{false, first.error};
    const RandomDraw second = DrawBelow(*source, bound);
    if (!second.error.ok()) return Verdict{false, second.error};
    return Verdict{first.value == second.value, {}};
  }
  generator_.StirGenerator();
  const std::uint32_t first = generator_.DrawBelow(bound);
  const std::uint32_t second = generator_.DrawBelow(bound);
  return Verdict{first == second, {}};
}

// The records of players 2 to 150 are read with one read per file, unless
// another data file name reaches the same file (a hard or symbolic link):
// a write through that name would leave stale what was read.
void Pass::LoadRecordRanges() {
  RecordFile& players = files_[HostFile::kPlayers];
  RecordFile& ships = files_[HostFile::kShips];
  const FileIdentity& messages = files_[HostFile::kMessages].identity;
  if (players.identity != ships.identity && players.identity != messages) {
    players_range_.Load(players, kFirstPlayer, kLastPlayer);
  }
  if (ships.identity != players.identity && ships.identity != messages) {
    ships_range_.Load(ships, kFirstPlayer, kLastPlayer);
  }
}

// The host game may have written a player's records since the ranges were
// read: a cloaked player's outcome, and what goes back to the files, follow
// from the records as the files hold them now.
IoStatus Pass::ReadAgainFromTheFiles(std::uint16_t number) {
  if (players_range_.Holds(number)) {
    const IoStatus read = ReadRecord(files_[HostFile::kPlayers], number, player_.bytes);
    if (!read.ok()) return read;
  }
  if (ships_range_.Holds(number)) {
    return ReadRecord(files_[HostFile::kShips], number, ship_.bytes);
  }
  return {};
}

// The log is opened anew for every line, so any line may find it to be a
// link to a record file.
void Pass::ForgetRangesThatTheLogReaches() {
  if (log_run_.log_identity == files_[HostFile::kPlayers].identity) players_range_.Forget();
  if (log_run_.log_identity == files_[HostFile::kShips].identity) ships_range_.Forget();
}

// Carries out a failed cloak for one player; the records are written back
// only once the failure is told and logged.
IoStatus Pass::FailCloak(std::uint16_t number) {
  const std::int16_t reserve = CloakReserve(ship_);
  if (reserve < 0) return {};
  // The log's name needs the folder's listing only now, when a line must be
  // written; an empty one has several case variants to choose from.
  const std::string& event_log_name = names_.Lookup().names[HostFile::kEventLog];
  if (event_log_name.empty()) return kUnchosenLog;
  // A log that this run cannot write would stop it after its first message,
  // which would tell the player of a failure that is never carried out.
  if (!log_checked_) {
    const IoStatus opens = CheckLogOpens(environment_.files, names_.folder(), event_log_name);
    if (!opens.ok()) return opens;
    log_checked_ = true;
  }
  const CloakFailureTexts& outcome = reserve == 0 ? kCloakDropped : kRecloaked;
  const PlayerRecord old_player = player_;
  const ShipRecord old_ship = ship_;
  if (reserve == 0) {
    DropCloak(player_);
  } else {
    SetCloakReserve(ship_, static_cast<std::int16_t>(reserve - 1));
  }
  // A message that cannot be stored does not stop the run: the failure has
  // happened, so it is still logged and written back. The operator is told,
  // since the player never will be.
  RecordFile& messages = files_[HostFile::kMessages];
  const PostResult post =
      PostMessage(messages, environment_.clock, outcome.message, static_cast<std::int16_t>(number),
                  kCloakFailureSender, post_run_);
  // A message with no time is not stored, and the failure goes no further.
  if (ClockFailed()) return {};
  if (!post.stored()) {
    environment_.console.ConsoleWriteLine(
        UnstoredMessageExplanation(post, static_cast<std::int16_t>(number), messages.name));
  }
  // Each effect is on the disk before the next is made, so that a power loss
  // leaves no more than a kill: never a line without its message, records
  // without their line, or more than this player told and not written back.
  IoStatus status = post.changed_file ? SyncRecordFile(messages) : IoStatus{};
  if (!status.ok()) return status;
  status = LogEvent(environment_.files, environment_.console, names_.folder(), event_log_name,
                    FailureLine(number, Name(player_), outcome), log_run_);
  ForgetRangesThatTheLogReaches();
  if (!status.ok()) return status;
  status = RewriteRecord(files_[HostFile::kPlayers], number, player_.bytes, old_player.bytes);
  if (!status.ok()) return status;
  status = RewriteRecord(files_[HostFile::kShips], number, ship_.bytes, old_ship.bytes);
  if (!status.ok()) return status;
  // A record written back unchanged has nothing to lose.
  if (player_.bytes != old_player.bytes) {
    status = SyncRecordFile(files_[HostFile::kPlayers]);
    if (!status.ok()) return status;
  }
  return ship_.bytes != old_ship.bytes ? SyncRecordFile(files_[HostFile::kShips]) : IoStatus{};
}

RunOutcome Pass::VisitPlayers(std::int16_t prob) {
  // A keyboard break ends the run between players, never between a player's
  // message and line and that player's records.
  Console& console = environment_.console;
  console.HoldKeyboardBreak();
  LoadRecordRanges();
  if (environment_.independent_draws == nullptr) generator_.StirGenerator();
  if (ClockFailed()) return StopForTheClock();
  const auto bound = static_cast<std::uint32_t>(prob);
  for (std::uint16_t number = kFirstPlayer; number <= kLastPlayer; ++number) {
    console.ActOnKeyboardBreak();
    IoStatus status = players_range_.Read(files_[HostFile::kPlayers], number, player_.bytes);
    if (status.ok()) status = ships_range_.Read(files_[HostFile::kShips], number, ship_.bytes);
    if (!status.ok()) return RunOutcome::StoppedBy(status.failure());
    if (!IsCloaked(player_)) continue;
    status = ReadAgainFromTheFiles(number);
    if (!status.ok()) return RunOutcome::StoppedBy(status.failure());
    if (!IsCloaked(player_)) continue;
    const Verdict verdict = DrawVerdict(bound);
    if (ClockFailed()) return StopForTheClock();
    // Refused as at start-up likewise, before this player.
    if (!verdict.random_source_error.ok()) {
      return RefuseRun(console, RandomSourceMessage(verdict.random_source_error),
                       kRandomSourceExplanation);
    }
    if (!verdict.cloak_fails) continue;
    status = FailCloak(number);
    if (!status.ok()) return RunOutcome::StoppedBy(status.failure());
    if (ClockFailed()) return StopForTheClock();
  }
  console.ActOnKeyboardBreak();
  return RunOutcome::Completed();
}

}  // namespace

RunOutcome CloakFailurePass(std::int16_t prob, HostRecordFiles& files, DataFolderNames& names,
                            RunEnvironment& environment) {
  const RunOutcome visited = Pass(files, names, environment).VisitPlayers(prob);
  if (visited.exit_status() != kExitSuccess) return visited;
  const IoStatus closed = files.CloseAll();
  if (!closed.ok()) return RunOutcome::StoppedBy(closed.failure());
  return visited;
}

}  // namespace glimrax
