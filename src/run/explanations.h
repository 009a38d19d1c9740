// The console line that follows each refusal, each stop and each message
// that could not be stored: what the operator should look at, with the full
// path and the system's own words where there are some. The line that the
// program has always shown comes first and stays as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "gamefiles/io_failure.h"
#include "gamefiles/message_file.h"
#include "run/run_outcome.h"
#include "startup/data_path.h"

namespace glimrax {

// A usage or data error: its message as one console line in the colours in
// force, then what the operator should look at, and the run goes no further.
RunOutcome RefuseRun(Console& console, std::string_view message, std::string_view explanation);

// After "Calling Syntax: GLIMRAX prob datapath".
inline constexpr std::string_view kCallingSyntaxExplanation =
    "prob is the odds, a number from 0 to 32767; datapath is the game's data folder.";

// After "Error in number." and after the refusal of a negative prob: the
// forms that the program reads, and the values that it runs with.
inline constexpr std::string_view kProbExplanation =
    "prob must be a whole number from 0 to 32767: decimal digits (100) or $ and hexadecimal "
    "digits ($64), after any spaces and an optional + or -, with nothing after the digits.";

// A random source that cannot be read, with the system's reason: at start-up,
// or in the pass before a player's draws.
std::string RandomSourceMessage(const SystemError& error);

// After that message.
inline constexpr std::string_view kRandomSourceExplanation =
    "--independent takes each cloaked player's draws from the system's getrandom(2); without "
    "it they come from the clock, as they always did.";

// A system clock that cannot be read, with the system's reason: at start-up,
// or in the pass before the player whose draws or message the reading was
// for.
std::string ClockMessage(const SystemError& error);

// After that message.
inline constexpr std::string_view kClockExplanation =
    "Each message carries the clock's date and time, and the draws come from its time of day: "
    "without a clock the run changes nothing more.";

// After "Error: the data path is too long.": the limit, and the length of
// `data_path` (with its final separator, which the line names) as the
// system of `form` counts it.
std::string DataPathTooLongExplanation(std::string_view data_path, PathForm form);

// Why the data folder itself cannot be used (missing, not a folder, not to
// be looked at), with the system's words for `error`.
std::string UnusableFolderExplanation(const std::string& data_path, const SystemError& error);

// After a record file's "not found" message. `open_error` is why `name`
// does not open (OpenRefusal); `listing_error` why the data folder
// `data_path` could not be listed. A folder that is missing or no folder is
// named itself; otherwise the file, with the system's reason.
std::string MissingFileExplanation(const std::string& name, const SystemError& open_error,
                                   const std::string& data_path, const SystemError& listing_error);

// After the refusal of a record file with several case variants.
std::string AmbiguityExplanation(std::string_view wanted, const std::string& data_path);

// After a stop by a failed file operation on the file `name`: the
// operation, the file and the system's words (or the program's own, for a
// short read or write). The error line on standard output follows it.
std::string StopExplanation(const IoFailure& failure, const std::string& name);

// The same for a log that cannot be chosen among its case variants.
std::string UnchosenLogExplanation(std::string_view wanted, const std::string& data_path,
                                   const std::vector<std::string>& variants);

// A message for `player` that `post` did not store in the message file `name`.
// REQUIRES: !post.stored()
std::string UnstoredMessageExplanation(const PostResult& post, std::int16_t player,
                                       const std::string& name);

}  // namespace glimrax
