// The event log's end of text, on logs of any bytes: the end-mark search
// against a plain scan, and two appends of one run against the file format's
// rule (the text ends at the first 0x1A among the last 128 bytes, else at the
// end, less a line's worth of NUL bytes that a power loss left), where the
// second line never cuts below the start of the first.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/console.h"
#include "gamefiles/event_log.h"
#include "log_model.h"
#include "memory_file_system.h"
#include "recording_screen.h"
#include "require.h"

namespace {

using glimrax::testing::Bytes;

constexpr char kDataPath[] = "data/";
constexpr std::size_t kWindow = 128;
constexpr std::uint8_t kMark = 0x1A;

std::optional<std::size_t> FirstMark(std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == kMark) return i;
  }
  return std::nullopt;
}

// The log after one more line (log_model.h).
Bytes Appended(Bytes log, const std::string& line, std::size_t floor) {
  AppendLogLine(log, line, floor);
  return log;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string first_line = input.ConsumeRandomLengthString(300);
  const std::string second_line = input.ConsumeRandomLengthString(300);
  const Bytes log = input.ConsumeRemainingBytes<std::uint8_t>();

  // The search alone, on an exactly sized copy of the log's tail.
  const std::size_t window = std::min(log.size(), kWindow);
  const Bytes tail(log.end() - static_cast<std::ptrdiff_t>(window), log.end());
  Require(glimrax::FindEndMark(tail) == FirstMark(tail));

  glimrax::testing::MemoryFileSystem files;
  const std::string log_name(glimrax::FactsOf(glimrax::HostFile::kEventLog).name);
  const std::string name = kDataPath + log_name;
  files.Put(name, log);
  const glimrax::FolderHandle folder = files.OpenFolder(kDataPath).folder;
  glimrax::testing::RecordedConsole recorded;
  // Without the run's player file no line at the end counts as cut by a kill,
  // so every log follows the model's rule; the mending's own tests cover the
  // cut lines.
  glimrax::LogRun run{glimrax::testing::MemoryFileSystem::kPutPermissions};
  for (const std::string& line : {first_line, second_line}) {
    Require(glimrax::LogEvent(files, recorded.console, folder, log_name, line, run).ok());
  }
  const Bytes after_first = Appended(log, first_line, 0);
  const std::size_t first_start = after_first.size() - first_line.size() - 2;
  Require(files.Contents(name) == Appended(after_first, second_line, first_start));
  Require(recorded.screen.text == first_line + "\r\n" + second_line + "\r\n");
  Require(files.open_handles() == 0);
  return 0;
}
