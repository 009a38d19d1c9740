// The host game's running text log, twopeng.dat: lines of 8-bit characters
// ended by CR LF. A byte 0x1A among the last 128 bytes marks the end of the
// text; appending removes the mark and what follows it first.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "gamefiles/file_system.h"
#include "gamefiles/io_failure.h"

namespace glimrax {

inline constexpr std::uint8_t kEndOfFileMark = 0x1A;
inline constexpr std::size_t kEndMarkWindow = 128;

// Where the first end mark lies in `tail`, the last bytes of the log (at most
// kEndMarkWindow of them), if it holds one.
std::optional<std::size_t> FindEndMark(std::span<const std::uint8_t> tail);

// Appends `line` and CR LF to the log file `name`, creating the log when
// it does not exist, and echoes the line on the console in the colours in
// force. The log is opened and closed anew for each line. An existing log is
// never emptied or replaced, and a line that cannot be written whole is cut
// off again. Last bytes that cannot be read whole fail with 100 and change
// nothing. A 0x1A, CR or LF in the line (from a player's name) goes to the
// file as "?", so that it can never end the log's text or a line; on the
// console every byte of the line shows as its glyph, so that none acts there.
IoStatus LogEvent(FileSystem& files, Console& console, const std::string& name,
                  std::string_view line);

}  // namespace glimrax
