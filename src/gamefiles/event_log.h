// The host game's running text log, twopeng.dat: lines of 8-bit characters
// ended by CR LF. A byte 0x1A among the last 128 bytes marks the end of the
// text; appending removes the mark and what follows it first.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "gamefiles/io_failure.h"
#include "gamefiles/record_file.h"
#include "system/file_system.h"

namespace glimrax {

inline constexpr std::uint8_t kEndOfFileMark = 0x1A;
inline constexpr std::size_t kEndMarkWindow = 128;
inline constexpr std::size_t kLongestLogLine = 255;

// What a run knows of the log from one of its lines to the next: the
// permissions that a log it creates gets (the message file's, so that
// the game and later runs can write it whatever this run's umask), and where
// its first line began. No later line of the run cuts the log below that
// point, so a mark that the first cut brought into the last 128 bytes cannot
// make a later line erase the run's own lines.
struct LogRun {
  explicit LogRun(FilePermissions permissions) : new_log_permissions(permissions) {}

  FilePermissions new_log_permissions;
  // That point belongs to the file the first line went to. A log that is
  // another file now (the game renamed the log away and started a new one),
  // or that is shorter than that point, holds none of the run's lines: it is
  // searched for its mark as at the run's first line, and the next line
  // that goes into it is that file's first.
  std::optional<std::uint64_t> first_line_start;
  FileIdentity first_line_log{};
  // The file that the last line went to, whatever name reached it, and the
  // end of that line in it.
  FileIdentity log_identity{};
  std::optional<std::uint64_t> last_line_end;
  // The run's player file. A line that a kill cut at the log's end is this
  // program's only when it is the start of the line it would write now for
  // a player that file shows cloaked, under the name it shows; without the
  // file no cut line is removed.
  RecordFile* players = nullptr;
};

// The bytes that the log gets for `line`: a 0x1A, CR or LF (from a player's
// name) as "?", so that it can never end the log's text or a line, then
// CR LF.
std::vector<std::uint8_t> LoggedBytes(std::string_view line);

// Where the first end mark lies in `tail`, the last bytes of the log (at most
// kEndMarkWindow of them), if it holds one.
std::optional<std::size_t> FindEndMark(std::span<const std::uint8_t> tail);

// Appends `line` and CR LF to the log file `name` of `folder`, creating the log when
// it does not exist (with the run's permissions), and echoes the line on
// the console in the colours in force. The log is opened and closed anew for
// each line. An existing log is never emptied or replaced, and a line that
// cannot be written whole is cut off again. Last bytes that cannot be read
// whole fail with 100 and change nothing. A 0x1A, CR or LF in the line (from
// a player's name) goes to the file as "?", so that it can never end the
// log's text or a line; on the console every byte of the line shows as its
// glyph, so that none acts there. A log whose text ends, at a page boundary,
// in the first part of a failure line that this program would write now
// (what a kill in the middle of its write leaves; see LogRun::players) has
// that part removed first, so that the new line starts a line of its own;
// so has a log that ends in a run of NUL bytes, at most a line's worth,
// after its last line end or after such a part (a power loss can keep the
// size that a line gave the log without the line).
// A failure to read that player's record stops the run as the read's.
// The line is durable (FileSystem::Sync) when LogEvent returns, and so, before
// the line is written, are a new log's entry in the folder and a cut of the
// log's end.
IoStatus LogEvent(FileSystem& files, Console& console, FolderHandle folder, const std::string& name,
                  std::string_view line, LogRun& run);

// Whether LogEvent could open the log `name` of `folder` now, or create it where it is
// missing, found out without writing or creating anything: the open that the
// line would have is made and closed again, and a missing log's create only
// checked (MayCreate). Fails with the code and place that LogEvent's open or
// create would fail with, so that a run can stop there before it has posted
// a message for a line that it could not write.
IoStatus CheckLogOpens(FileSystem& files, FolderHandle folder, const std::string& name);

}  // namespace glimrax
