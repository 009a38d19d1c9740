#include "app/cloak_failure_pass.h"

#include "app/explanations.h"
#include "app/random_generator.h"
#include "gamefiles/event_log.h"
#include "gamefiles/message_file.h"
#include "gamefiles/player_record.h"
#include "gamefiles/ship_record.h"

namespace glimrax {
namespace {

struct Outcome {
  const char* message;
  const char* line_ending;
};

constexpr Outcome kCloakDropped{"~2Sir! Our Cloaks have failed!", ") had cloaking failer"};
constexpr Outcome kRecloaked{"~2Sensors indicate cloaking failer. Reactivating cloaking shield.",
                             ") had cloaking failer. Recloaked."};

// A log with several case variants and no exact name has no name: its line
// cannot be written, as for a log that does not open.
constexpr IoFailure kUnchosenLog{5, HostFile::kEventLog, FileOperation::kOpen};

std::string FailureLine(std::uint16_t player_number, const PlayerRecord& player,
                        const Outcome& outcome) {
  return "Player #" + std::to_string(player_number) + " (" + Name(player) + outcome.line_ending;
}

// Carries out a failed cloak for one player; the records are written back
// only once the failure is told and logged.
IoStatus FailCloak(std::uint16_t number, PlayerRecord& player, ShipRecord& ship,
                   HostRecordFiles& files, const std::string& event_log_name,
                   RunEnvironment& environment) {
  const std::int16_t reserve = CloakReserve(ship);
  if (reserve < 0) return {};
  const Outcome& outcome = reserve == 0 ? kCloakDropped : kRecloaked;
  if (reserve == 0) {
    DropCloak(player);
  } else {
    SetCloakReserve(ship, static_cast<std::int16_t>(reserve - 1));
  }
  // A message that cannot be stored does not stop the run: the failure has
  // happened, so it is still logged and written back. The operator is told,
  // since the player never will be.
  RecordFile& messages = files[HostFile::kMessages];
  const PostResult post = PostMessage(messages, environment.clock, outcome.message,
                                      static_cast<std::int16_t>(number), kCloakFailureSender);
  if (!post.stored()) {
    environment.console.ConsoleWriteLine(
        UnstoredMessageExplanation(post, static_cast<std::int16_t>(number), messages.name));
  }
  if (event_log_name.empty()) return kUnchosenLog;
  IoStatus status = LogEvent(environment.files, environment.console, event_log_name,
                             FailureLine(number, player, outcome));
  if (!status.ok()) return status;
  status = WriteRecord(files[HostFile::kPlayers], number, player.bytes);
  if (!status.ok()) return status;
  return WriteRecord(files[HostFile::kShips], number, ship.bytes);
}

IoStatus VisitPlayers(std::int16_t prob, HostRecordFiles& files, const std::string& event_log_name,
                      RunEnvironment& environment) {
  RandomGenerator generator(environment.clock);
  generator.StirGenerator();
  const auto bound = static_cast<std::uint32_t>(prob);
  PlayerRecord player;
  ShipRecord ship;
  for (std::uint16_t number = kFirstPlayer; number <= kLastPlayer; ++number) {
    IoStatus status = ReadRecord(files[HostFile::kPlayers], number, player.bytes);
    if (!status.ok()) return status;
    status = ReadRecord(files[HostFile::kShips], number, ship.bytes);
    if (!status.ok()) return status;
    if (!IsCloaked(player)) continue;
    generator.StirGenerator();
    const std::uint32_t first = generator.DrawBelow(bound);
    const std::uint32_t second = generator.DrawBelow(bound);
    if (first != second) continue;
    status = FailCloak(number, player, ship, files, event_log_name, environment);
    if (!status.ok()) return status;
  }
  return {};
}

}  // namespace

RunOutcome CloakFailurePass(std::int16_t prob, HostRecordFiles& files,
                            const std::string& event_log_name, RunEnvironment& environment) {
  IoStatus status = VisitPlayers(prob, files, event_log_name, environment);
  if (status.ok()) status = files.CloseAll();
  if (!status.ok()) return RunOutcome::StoppedBy(status.failure());
  return RunOutcome::Completed();
}

}  // namespace glimrax
