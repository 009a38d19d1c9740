// The fuzz targets' model of the log after one more line, from the file
// format and the one mend that needs no player file: the text ends at the
// first 0x1A among the last 128 bytes, though never below `floor`, where the
// run's first line began; without one, a run of at most 257 NUL bytes at the
// end, right after a CR LF or from the floor on, is what a power loss left
// of a line, and goes. A 0x1A, CR or LF in the line itself is written as
// "?". (A line that a kill cut needs a page boundary and the player file;
// the mending's own tests cover it.)
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline void AppendLogLine(std::vector<std::uint8_t>& log, const std::string& line,
                          std::size_t floor) {
  const std::size_t window_start =
      std::max(floor, log.size() - std::min<std::size_t>(log.size(), 128));
  const auto mark =
      std::find(log.begin() + static_cast<std::ptrdiff_t>(window_start), log.end(), 0x1A);
  if (mark != log.end()) {
    log.erase(mark, log.end());
  } else {
    std::size_t start = log.size();
    while (start > floor && log[start - 1] == 0) --start;
    const std::size_t nuls = log.size() - start;
    const bool after_line_end =
        start >= floor + 2 && log[start - 2] == '\r' && log[start - 1] == '\n';
    if (nuls > 0 && nuls <= 257 && (start == floor || after_line_end)) log.resize(start);
  }
  for (const char c : line) {
    log.push_back(c == '\x1a' || c == '\r' || c == '\n' ? '?' : static_cast<std::uint8_t>(c));
  }
  log.push_back('\r');
  log.push_back('\n');
}
