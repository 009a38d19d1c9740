#include "gamefiles/event_log.h"

#include <algorithm>
#include <array>
#include <vector>

#include "gamefiles/player_record.h"
#include "gamefiles/write_remains.h"

namespace glimrax {
namespace {

// What the log gets for a byte of a name that would end its text or a line.
constexpr std::uint8_t kStandIn = '?';

bool WouldEndTextOrLine(std::uint8_t byte) {
  return byte == kEndOfFileMark || byte == '\r' || byte == '\n';
}

IoFailure LogFailure(const SystemError& error, FileOperation operation) {
  return SystemFailure(error, HostFile::kEventLog, operation);
}

struct OpenLog {
  FileHandle handle = -1;
  FileIdentity identity{};
  // Where the run's first line in this file began, if this file holds it.
  std::optional<std::uint64_t> floor;
  std::uint64_t end_of_text = 0;
  std::uint64_t line_end = 0;  // once the line is written
  bool created = false;        // by this call
  bool cut = false;            // at the end of its text, by this call
};

// Where the run's first line began in the log just opened, unless that log
// is another file, or too short to hold that line.
std::optional<std::uint64_t> FloorIn(const LogRun& run, const OpenResult& opened) {
  if (!run.first_line_start || run.first_line_log != opened.identity ||
      *run.first_line_start > opened.size) {
    return std::nullopt;
  }
  return run.first_line_start;
}

// Whether `last`, the log's last line without its line end, is the start of
// the line that this program would write now for the player it names: one
// whose record shows that player cloaked, under that name.
IoStatus IsCutFailureLine(std::span<const std::uint8_t> last, RecordFile* players, bool& cut) {
  cut = false;
  const std::optional<std::uint16_t> number = PlayerOfFailureLineStart(last);
  if (!number || players == nullptr) return {};
  PlayerRecord player;
  const IoStatus read = ReadRecord(*players, *number, player.bytes);
  // A record that is not there is no cloaked player's.
  if (!read.ok()) return read.failure().code == kShortReadCode ? IoStatus{} : read;
  cut = IsCloaked(player) && IsStartOfFailureLine(last, *number, Name(player));
  return {};
}

// A line and its CR LF, as this program writes them at most.
constexpr std::size_t kMostLoggedBytes = kLongestLogLine + 2;

// Where what a run stopped in the middle of its line left at the log's end
// begins, if the text ends in it: a run of NUL bytes, at most a line's worth,
// right after the last line end, which a power loss leaves when it keeps the
// size that a line gave the log but not the line; or the start of a failure
// line cut at a page boundary, which a kill leaves, and a power loss too,
// then maybe with NUL bytes after it for the line's lost second part. The
// bytes are read anew, since the end-mark window may not hold them all, and
// only where the text can end so: in a NUL byte or at a page boundary.
IoStatus FindUnfinishedLine(FileSystem& files, const OpenLog& log, std::uint64_t floor,
                            bool ends_in_nul, RecordFile* players,
                            std::optional<std::uint64_t>& line_start) {
  line_start.reset();
  if (log.end_of_text <= floor || (!ends_in_nul && log.end_of_text % kPageSize != 0)) return {};
  std::array<std::uint8_t, 2 * kMostLoggedBytes + 2> last{};
  const std::uint64_t from =
      log.end_of_text - std::min<std::uint64_t>(log.end_of_text - floor, last.size());
  const auto window = std::span(last).first(static_cast<std::size_t>(log.end_of_text - from));
  const IoStatus read = TransferStatus(files.ReadAt(log.handle, from, window), window.size(),
                                       HostFile::kEventLog, FileOperation::kRead);
  if (!read.ok()) return read;
  const auto after_line_end = [window](std::size_t at) {
    return at >= 2 && window[at - 2] == '\r' && window[at - 1] == '\n';
  };
  std::size_t text_end = window.size();
  while (text_end > 0 && window[text_end - 1] == 0) --text_end;
  if (window.size() - text_end > kMostLoggedBytes) return {};
  if (text_end < window.size() && (after_line_end(text_end) || (text_end == 0 && from == floor))) {
    line_start = from + text_end;
    return {};
  }
  if ((from + text_end) % kPageSize != 0) return {};
  std::size_t start = text_end;
  while (start >= 2 && !after_line_end(start)) --start;
  // Without a line end in the window, the text must start at the window's
  // start for what follows to be one line.
  if (start < 2) {
    if (from != floor) return {};
    start = 0;
  }
  bool cut = false;
  const IoStatus checked = IsCutFailureLine(window.subspan(start, text_end - start), players, cut);
  if (cut) line_start = from + start;
  return checked;
}

// Finds the end of the text of the log just opened, and cuts off its end
// mark and what follows it, or what a run stopped in the middle of its line
// left. Never below where this run's first line in this file began.
IoStatus FindEndOfText(FileSystem& files, const OpenResult& opened, const LogRun& run,
                       OpenLog& log) {
  log.handle = opened.handle;
  log.identity = opened.identity;
  log.floor = FloorIn(run, opened);
  const std::uint64_t size = opened.size;
  // A log that still ends where this run's last line ended holds nothing
  // after the run's first line but the run's own lines, which have no mark
  // and end in CR LF: its end is known without reading it.
  log.end_of_text = size;
  if (run.last_line_end == size && run.log_identity == opened.identity) return {};
  const std::uint64_t floor = log.floor.value_or(0);
  const std::uint64_t tail_start = size - std::min<std::uint64_t>(size, kEndMarkWindow);
  std::array<std::uint8_t, kEndMarkWindow> tail{};
  const auto window = std::span(tail).first(static_cast<std::size_t>(size - tail_start));
  // Writing after a tail that came back short would overwrite the log's last
  // bytes, and a mark among the missing ones would stay in the text.
  const IoStatus read = TransferStatus(files.ReadAt(log.handle, tail_start, window), window.size(),
                                       HostFile::kEventLog, FileOperation::kRead);
  if (!read.ok()) return read;

  const auto searched_from = static_cast<std::size_t>(std::max(floor, tail_start) - tail_start);
  std::optional<std::uint64_t> cut_at;
  if (searched_from <= window.size()) {
    if (const auto mark = FindEndMark(window.subspan(searched_from))) {
      cut_at = tail_start + searched_from + *mark;
    }
  }
  if (!cut_at) {
    const bool ends_in_nul = !window.empty() && window.back() == 0;
    const IoStatus found = FindUnfinishedLine(files, log, floor, ends_in_nul, run.players, cut_at);
    if (!found.ok()) return found;
  }
  if (cut_at) {
    log.end_of_text = *cut_at;
    const SystemError cut = files.Truncate(log.handle, log.end_of_text);
    if (!cut.ok()) return LogFailure(cut, FileOperation::kTruncate);
    log.cut = true;
  }
  return {};
}

// The log is there when it opens for reading and writing; that open is kept
// for the appending. Otherwise it is created, and only when it is missing: a
// log that exists but does not open is opened once more, so that the failure
// names the refused access and the file stays as it was.
IoStatus OpenOrCreate(FileSystem& files, FolderHandle folder, const std::string& name,
                      const LogRun& run, OpenLog& log) {
  const OpenResult opened = files.OpenExisting(folder, name);
  if (opened.error.ok()) return FindEndOfText(files, opened, run, log);
  const OpenResult created = files.CreateNew(folder, name, run.new_log_permissions);
  if (created.error.Is(ErrorKind::kExists)) {
    const OpenResult reopened = files.OpenExisting(folder, name);
    if (!reopened.error.ok()) return LogFailure(reopened.error, FileOperation::kOpen);
    return FindEndOfText(files, reopened, run, log);
  }
  if (!created.error.ok()) return LogFailure(created.error, FileOperation::kCreate);
  log.handle = created.handle;
  log.identity = created.identity;
  log.created = true;
  return {};
}

// What the line follows is made durable before the line is written: the
// entry of a log just created, so that a power loss cannot lose the log
// while the records that follow its line stay; and a cut, so that the
// line's blocks cannot reach the disk mixed with the bytes it removed.
IoStatus SettleBeforeTheLine(FileSystem& files, FolderHandle folder, const OpenLog& log) {
  if (log.created) {
    const SystemError synced = files.SyncFolder(folder);
    if (!synced.ok()) return LogFailure(synced, FileOperation::kSync);
  }
  if (log.cut) {
    const SystemError synced = files.Sync(log.handle);
    if (!synced.ok()) return LogFailure(synced, FileOperation::kSync);
  }
  return {};
}

// Writes the line and makes it durable. A line that crosses a page boundary
// goes in two writes, the part before the boundary durable before the rest
// is written: a power loss could otherwise keep the second part without the
// first, a line that names nobody and no run could take for its own.
IoStatus AppendLine(FileSystem& files, OpenLog& log, std::string_view line) {
  const std::vector<std::uint8_t> bytes = LoggedBytes(line);
  const std::uint64_t boundary = NextPageBoundary(log.end_of_text);
  const std::size_t first_part = boundary < log.end_of_text + bytes.size()
                                     ? static_cast<std::size_t>(boundary - log.end_of_text)
                                     : bytes.size();
  const std::span<const std::uint8_t> all(bytes);
  for (const auto part : {all.first(first_part), all.subspan(first_part)}) {
    if (part.empty()) continue;
    const std::uint64_t at = log.end_of_text + static_cast<std::uint64_t>(part.data() - all.data());
    const IoStatus written = TransferStatus(files.WriteAt(log.handle, at, part), part.size(),
                                            HostFile::kEventLog, FileOperation::kWrite);
    if (!written.ok()) {
      // Earlier lines stay; the part of this one that got in comes out again.
      static_cast<void>(files.Truncate(log.handle, log.end_of_text));
      return written;
    }
    // The line is on the disk before the pass writes the records back.
    const SystemError synced = files.Sync(log.handle);
    if (!synced.ok()) return LogFailure(synced, FileOperation::kSync);
  }
  log.line_end = log.end_of_text + bytes.size();
  return {};
}

}  // namespace

std::vector<std::uint8_t> LoggedBytes(std::string_view line) {
  std::vector<std::uint8_t> bytes(line.begin(), line.end());
  // Only the line's own CR LF may end it: a name with a line end in it would
  // put a forged line of its own making into the log.
  std::replace_if(bytes.begin(), bytes.end(), WouldEndTextOrLine, kStandIn);
  bytes.push_back('\r');
  bytes.push_back('\n');
  return bytes;
}

std::optional<std::size_t> FindEndMark(std::span<const std::uint8_t> tail) {
  const auto mark = std::find(tail.begin(), tail.end(), kEndOfFileMark);
  if (mark == tail.end()) return std::nullopt;
  return static_cast<std::size_t>(mark - tail.begin());
}

IoStatus LogEvent(FileSystem& files, Console& console, FolderHandle folder, const std::string& name,
                  std::string_view line, LogRun& run) {
  OpenLog log;
  IoStatus status = OpenOrCreate(files, folder, name, run, log);
  run.log_identity = log.identity;
  run.last_line_end.reset();
  if (status.ok()) status = SettleBeforeTheLine(files, folder, log);
  if (status.ok()) status = AppendLine(files, log, line);
  if (status.ok()) {
    if (!log.floor) {
      run.first_line_start = log.end_of_text;
      run.first_line_log = log.identity;
    }
    run.last_line_end = log.line_end;
  }
  if (!status.ok()) {
    if (log.handle >= 0) static_cast<void>(files.Close(log.handle));
    return status;
  }
  console.ConsoleWriteLineOfGlyphs(line);
  const SystemError closed = files.Close(log.handle);
  if (!closed.ok()) return LogFailure(closed, FileOperation::kClose);
  return {};
}

// As OpenOrCreate: a log that exists but does not open is opened once more,
// so that the failure names the refused access.
IoStatus CheckLogOpens(FileSystem& files, FolderHandle folder, const std::string& name) {
  OpenResult opened = files.OpenExisting(folder, name);
  if (!opened.error.ok()) {
    const SystemError refused = files.MayCreate(folder, name);
    if (refused.ok()) return {};
    if (!refused.Is(ErrorKind::kExists)) return LogFailure(refused, FileOperation::kCreate);
    opened = files.OpenExisting(folder, name);
    if (!opened.error.ok()) return LogFailure(opened.error, FileOperation::kOpen);
  }
  const SystemError closed = files.Close(opened.handle);
  if (!closed.ok()) return LogFailure(closed, FileOperation::kClose);
  return {};
}

}  // namespace glimrax
