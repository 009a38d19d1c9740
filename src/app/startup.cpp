#include "app/startup.h"

#include <optional>

#include "app/cloak_failure_pass.h"
#include "app/data_file_names.h"
#include "app/data_path.h"
#include "app/file_exists.h"
#include "app/integrity_stamp.h"
#include "app/prob_argument.h"
#include "app/program_file.h"
#include "gamefiles/message_record.h"
#include "gamefiles/player_record.h"
#include "gamefiles/ship_record.h"

namespace glimrax {
namespace {

constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kBlue = 1;
constexpr std::uint8_t kCyan = 3;
constexpr std::uint8_t kLightBlue = 9;
constexpr std::uint8_t kLightRed = 12;
constexpr std::uint8_t kWhite = 15;

struct RequiredFile {
  std::string HostFileNames::*name;
  const char* missing_message;
};

// Tested in this order, which is not the order in which they are opened.
constexpr RequiredFile kRequiredFiles[] = {
    {&HostFileNames::players, "Error: TWDATA.DAT not found."},
    {&HostFileNames::messages, "Error: TWSMF.DAT not found."},
    {&HostFileNames::ships, "Error: SHIPFILE.DAT not found."},
};

void ShowBanner(Console& console) {
  console.SetTextBackground(kBlack);
  console.SetTextColor(kBlue);
  for (int i = 0; i < 3; ++i) console.ConsoleWriteLine("");
  console.ConsoleWriteLine("Glimrax v1.01 - by the Glimrax developers");
  console.SetTextColor(kLightBlue);
  console.ConsoleWriteLine("Random cloak failures for the players of the host game");
  console.ConsoleWriteLine("");
}

// Shows the outcome of the self-check; true when the program may go on.
bool CheckOwnIntegrity(Console& console, const std::string& program_file) {
  switch (CheckProgramFile(program_file)) {
    case IntegrityVerdict::kIntact:
      console.ConsoleWriteLine("Integrity check: program file intact.");
      return true;
    case IntegrityVerdict::kUnstamped:
      console.ConsoleWriteLine("Warning: integrity check failed, the program file has no stamp.");
      return false;
    case IntegrityVerdict::kChanged:
      console.ConsoleWriteLine("Warning: integrity check failed, the program file has changed.");
      return false;
    case IntegrityVerdict::kUnreadable:
      console.ConsoleWriteLine("Warning: integrity check failed, the program file cannot be read.");
      return false;
  }
  return false;
}

// Opens the three record files in this order, which is not the order in
// which they were tested. Files opened before a failure stay open until the
// process ends.
IoStatus OpenHostRecordFiles(FileSystem& fs, const HostFileNames& names, HostRecordFiles& files) {
  IoStatus opened =
      OpenRecordFile(fs, HostFile::kPlayers, names.players, kPlayerRecordSize, files.players);
  if (opened.ok()) {
    opened = OpenRecordFile(fs, HostFile::kShips, names.ships, kShipRecordSize, files.ships);
  }
  if (opened.ok()) {
    opened =
        OpenRecordFile(fs, HostFile::kMessages, names.messages, kMessageRecordSize, files.messages);
  }
  return opened;
}

void ShowOdds(Console& console, std::int16_t prob) {
  console.SetTextColor(kLightRed);
  console.ConsoleWrite("Probability of cloak failer: ");
  console.SetTextColor(kWhite);
  console.ConsoleWriteLine(prob);
}

}  // namespace

RunOutcome RunGlimrax(const std::vector<std::string>& arguments, RunEnvironment& environment) {
  Console& console = environment.console;
  ShowBanner(console);
  if (!CheckOwnIntegrity(console, environment.program_file)) {
    return RunOutcome{kExitFatal, std::nullopt};
  }
  console.ConsoleWriteLine("");

  // An empty data directory argument would name the root directory.
  if (arguments.size() < 2 || arguments[1].empty()) {
    return FatalExit(console, "Calling Syntax: GLIMRAX prob datapath");
  }
  const std::optional<std::int16_t> prob = ParseProb(arguments[0]);
  if (!prob) return FatalExit(console, "Error in number.");
  const std::optional<std::string> data_path = BuildDataPath(arguments[1]);
  if (!data_path) return FatalExit(console, "Error: the data path is too long.");

  // The log's name is settled here too, so that a log that cannot be told
  // apart from its case variants ends the run before any file is touched.
  const HostFileLookup lookup = FindHostFileNames(environment.files, *data_path);
  if (!lookup.ambiguity.empty()) return FatalExit(console, lookup.ambiguity);
  const HostFileNames& names = lookup.names;

  for (const RequiredFile& file : kRequiredFiles) {
    if (!FileExists(environment.files, names.*file.name)) {
      return FatalExit(console, file.missing_message);
    }
  }

  HostRecordFiles files{names.event_log, {}, {}, {}};
  const IoStatus opened = OpenHostRecordFiles(environment.files, names, files);
  if (!opened.ok()) return StoppedBy(opened.failure());

  ShowOdds(console, *prob);
  if (*prob < 0) return FatalExit(console, "Error: the probability must not be negative.");
  console.SetTextColor(kCyan);
  console.ConsoleWriteLine("");

  return CloakFailurePass(*prob, files, environment);
}

}  // namespace glimrax
