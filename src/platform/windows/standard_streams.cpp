// Console bytes, help and the version on Windows: written to the stream's own
// handle, past the C runtime's text mode, with each line ended by CR LF as
// Windows readers expect. A line end that already comes as CR LF stays as it
// is.
#include "system/standard_streams.h"

#include <io.h>
#include <windows.h>

#include <csignal>
#include <string_view>

namespace glimrax {
namespace {

bool WriteWhole(HANDLE stream, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD put = 0;
    if (::WriteFile(stream, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) == 0 ||
        put == 0) {
      return false;
    }
    bytes.remove_prefix(put);
  }
  return true;
}

bool WriteLines(int fd, std::string_view bytes) {
  const auto stream = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (stream == INVALID_HANDLE_VALUE) return false;
  for (;;) {
    const std::size_t line_feed = bytes.find('\n');
    if (line_feed == std::string_view::npos) return WriteWhole(stream, bytes);
    const bool has_carriage_return = line_feed > 0 && bytes[line_feed - 1] == '\r';
    if (!WriteWhole(stream, bytes.substr(0, line_feed)) ||
        !WriteWhole(stream, has_carriage_return ? "\n" : "\r\n")) {
      return false;
    }
    bytes.remove_prefix(line_feed + 1);
  }
}

}  // namespace

// No signal interrupts a write on Windows, and a pipe's writes wait for room
// by themselves, so `hurry` changes nothing here.
void WriteAll(int fd, std::string_view bytes, const EventFlag* /*hurry*/) {
  static_cast<void>(WriteLines(fd, bytes));
}

void WriteAllInAHurry(int fd, std::string_view bytes) { WriteAll(fd, bytes); }

bool WriteInformation(int fd, std::string_view text) { return WriteLines(fd, text); }

}  // namespace glimrax
