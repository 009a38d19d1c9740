#include "app/cloak_failure_pass.h"

#include "app/random_generator.h"
#include "app/random_source.h"
#include "gamefiles/event_log.h"
#include "gamefiles/message_file.h"
#include "gamefiles/player_record.h"
#include "gamefiles/ship_record.h"

namespace glimrax {
namespace {

std::string FailureLine(std::uint16_t player_number, const PlayerRecord& player,
                        const CloakFailureTexts& outcome) {
  return std::string(kFailureLineStart) + std::to_string(player_number) + " (" + Name(player) +
         std::string(outcome.line_ending);
}

// The pass's state from player to player: the open files, the log and where
// this run's first line went, and the generator.
class Pass {
 public:
  Pass(HostRecordFiles& files, const std::string& event_log_name, RunEnvironment& environment)
      : files_(files),
        event_log_name_(event_log_name),
        environment_(environment),
        generator_(environment.clock) {}

  IoStatus VisitPlayers(std::int16_t prob);

 private:
  bool CloakFails(std::uint32_t bound);
  IoStatus FailCloak(std::uint16_t number);

  HostRecordFiles& files_;
  const std::string& event_log_name_;
  RunEnvironment& environment_;
  RandomGenerator generator_;
  LogRun log_run_;
  PlayerRecord player_;
  ShipRecord ship_;
};

// A cloaked player's two draws; equal ones are a failure.
bool Pass::CloakFails(std::uint32_t bound) {
  if (RandomSource* const source = environment_.independent_draws) {
    const std::uint32_t first = DrawBelow(*source, bound);
    return DrawBelow(*source, bound) == first;
  }
  generator_.StirGenerator();
  const std::uint32_t first = generator_.DrawBelow(bound);
  const std::uint32_t second = generator_.DrawBelow(bound);
  return first == second;
}

// Carries out a failed cloak for one player; the records are written back
// only once the failure is told and logged.
IoStatus Pass::FailCloak(std::uint16_t number) {
  const std::int16_t reserve = CloakReserve(ship_);
  if (reserve < 0) return {};
  const CloakFailureTexts& outcome = reserve == 0 ? kCloakDropped : kRecloaked;
  if (reserve == 0) {
    DropCloak(player_);
  } else {
    SetCloakReserve(ship_, static_cast<std::int16_t>(reserve - 1));
  }
  // A message that cannot be stored does not stop the run: the failure has
  // happened, so it is still logged and written back.
  static_cast<void>(PostMessage(files_[HostFile::kMessages], environment_.clock, outcome.message,
                                static_cast<std::int16_t>(number), kCloakFailureSender));
  IoStatus status = LogEvent(environment_.files, environment_.console, event_log_name_,
                             FailureLine(number, player_, outcome), log_run_);
  if (!status.ok()) return status;
  status = WriteRecord(files_[HostFile::kPlayers], number, player_.bytes);
  if (!status.ok()) return status;
  return WriteRecord(files_[HostFile::kShips], number, ship_.bytes);
}

IoStatus Pass::VisitPlayers(std::int16_t prob) {
  // A keyboard break ends the run between players, never between a player's
  // message and line and that player's records.
  Console& console = environment_.console;
  console.HoldKeyboardBreak();
  if (environment_.independent_draws == nullptr) generator_.StirGenerator();
  const auto bound = static_cast<std::uint32_t>(prob);
  for (std::uint16_t number = kFirstPlayer; number <= kLastPlayer; ++number) {
    console.ActOnKeyboardBreak();
    IoStatus status = ReadRecord(files_[HostFile::kPlayers], number, player_.bytes);
    if (!status.ok()) return status;
    status = ReadRecord(files_[HostFile::kShips], number, ship_.bytes);
    if (!status.ok()) return status;
    if (!IsCloaked(player_) || !CloakFails(bound)) continue;
    status = FailCloak(number);
    if (!status.ok()) return status;
  }
  console.ActOnKeyboardBreak();
  return {};
}

}  // namespace

RunOutcome CloakFailurePass(std::int16_t prob, HostRecordFiles& files,
                            const std::string& event_log_name, RunEnvironment& environment) {
  IoStatus status = Pass(files, event_log_name, environment).VisitPlayers(prob);
  if (status.ok()) status = files.CloseAll();
  if (!status.ok()) return RunOutcome::StoppedBy(status.failure());
  return RunOutcome::Completed();
}

}  // namespace glimrax
