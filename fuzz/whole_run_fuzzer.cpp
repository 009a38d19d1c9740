// Whole runs in-process on host files made from the fuzzer's bytes: random
// records, files of odd sizes, name lengths above 125, names full of control
// bytes, and odds of 0 or 1, so that every cloaked player's cloak fails. Each
// run is held to what the file formats allow: only StatusWord and
// CloakReserve ever change, the message file grows by whole records only,
// the log gains exactly the failure lines, every message that is not stored
// is said on the console, and no control byte from a file reaches the
// terminal except as the console's own line and colour controls.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/terminal_screen.h"
#include "file_by_path.h"
#include "gamefiles/dry_run_file_system.h"
#include "gamefiles/write_remains.h"
#include "in_process_run.h"
#include "log_model.h"
#include "recording_screen.h"
#include "require.h"
#include "terminal_output_check.h"

namespace {

using glimrax::testing::Bytes;

constexpr std::size_t kPlayerSize = 126;
constexpr std::size_t kShipSize = 115;
constexpr std::size_t kMessageSize = 186;
constexpr std::size_t kStatusOffset = 92;
constexpr std::size_t kReserveOffset = 87;
constexpr std::size_t kRecordsRead = 151;  // numbers 0 to 150

// SplitMix64: many random bytes from the few that the fuzzer gives.
class ByteStream {
 public:
  explicit ByteStream(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Next()); }
  // True about `percent` times in a hundred.
  bool Chance(unsigned percent) { return Next() % 100 < percent; }
  Bytes Fill(std::size_t size) {
    Bytes bytes(size);
    for (std::uint8_t& byte : bytes) byte = Byte();
    return bytes;
  }

 private:
  std::uint64_t state_;
};

std::int16_t Int16At(const Bytes& file, std::size_t offset) {
  return static_cast<std::int16_t>(file[offset] | (file[offset + 1] << 8));
}

void PutInt16(Bytes& file, std::size_t offset, int value) {
  const auto raw = static_cast<std::uint16_t>(value);
  file[offset] = static_cast<std::uint8_t>(raw & 0xFF);
  file[offset + 1] = static_cast<std::uint8_t>(raw >> 8);
}

// A file of records: exactly the records a run reads, more, or fewer with a
// partial record, or any size at all.
std::size_t FileSize(FuzzedDataProvider& input, std::size_t record_size) {
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return kRecordsRead * record_size;
    case 1:
      return kRecordsRead * record_size + input.ConsumeIntegralInRange<std::size_t>(0, 400);
    case 2:
      return input.ConsumeIntegralInRange<std::size_t>(0, kRecordsRead - 1) * record_size +
             input.ConsumeIntegralInRange<std::size_t>(0, record_size - 1);
    default:
      return input.ConsumeIntegralInRange<std::size_t>(0, (kRecordsRead + 3) * record_size);
  }
}

// Random records, with more of the cases that matter than chance would
// give: cloaked players, reserves around 0, long names and control bytes.
void ShapePlayers(Bytes& players, ByteStream& random, unsigned bias) {
  for (std::size_t first = 0; first + kPlayerSize <= players.size(); first += kPlayerSize) {
    if (random.Chance(bias))
      PutInt16(players, first + kStatusOffset, static_cast<int>(2001 + random.Next() % 1000));
    if (random.Chance(bias / 4)) PutInt16(players, first + kStatusOffset, 2000);
    if (random.Chance(bias / 2))
      players[first] = static_cast<std::uint8_t>(126 + random.Next() % 130);
    if (random.Chance(bias / 2)) {
      players[first] = static_cast<std::uint8_t>(random.Next() % 126);
      for (std::size_t i = 1; i <= players[first]; ++i) {
        const std::uint8_t control = random.Byte() % 33;
        players[first + i] = control == 32 ? 0x7F : control;
      }
    }
  }
}

void ShapeShips(Bytes& ships, ByteStream& random, unsigned bias) {
  for (std::size_t first = 0; first + kShipSize <= ships.size(); first += kShipSize) {
    if (random.Chance(bias)) {
      PutInt16(ships, first + kReserveOffset, static_cast<int>(random.Next() % 4) - 1);
    }
  }
}

struct Scenario {
  std::string prob;
  int prob_value = 0;
  Bytes players;
  Bytes ships;
  Bytes messages;
  enum class Log { kMissing, kPresent, kReadOnly, kDirectory } log_kind = Log::kMissing;
  Bytes log;
  int terminal_width = 80;
};

Scenario MakeScenario(FuzzedDataProvider& input) {
  // Ways of writing odds of 0 or 1.
  static const char* const kProbs[] = {"0", "1", "$0", "-0", "+1", "$00000001", "0001"};
  Scenario scenario;
  const auto prob = input.ConsumeIntegralInRange<std::size_t>(0, std::size(kProbs) - 1);
  scenario.prob = kProbs[prob];
  scenario.prob_value = scenario.prob.back() - '0';
  ByteStream random(input.ConsumeIntegral<std::uint64_t>());
  const auto bias = input.ConsumeIntegralInRange<unsigned>(0, 100);

  scenario.players = random.Fill(FileSize(input, kPlayerSize));
  scenario.ships = random.Fill(FileSize(input, kShipSize));
  ShapePlayers(scenario.players, random, bias);
  ShapeShips(scenario.ships, random, bias);
  const std::size_t messages = input.ConsumeBool()
                                   ? input.ConsumeIntegralInRange<std::size_t>(0, 6) * kMessageSize
                                   : input.ConsumeIntegralInRange<std::size_t>(0, 1500);
  scenario.messages = random.Fill(messages);

  scenario.log_kind = static_cast<Scenario::Log>(input.ConsumeIntegralInRange(0, 3));
  scenario.log = random.Fill(input.ConsumeIntegralInRange<std::size_t>(0, 400));
  for (std::uint8_t& byte : scenario.log) {
    if (random.Chance(2)) byte = 0x1A;
  }

  // The rest of the input sets single bytes of the record files, so that the
  // fuzzer can reach any field of any record.
  while (input.remaining_bytes() >= 4) {
    Bytes& file = input.ConsumeBool() ? scenario.players : scenario.ships;
    const auto offset = input.ConsumeIntegral<std::uint16_t>();
    const auto value = input.ConsumeIntegral<std::uint8_t>();
    if (!file.empty()) file[offset % file.size()] = value;
  }
  // Taken last, so that inputs kept from before it came keep their meaning;
  // with no byte left it is 0, an 80-column terminal.
  const int width = input.ConsumeIntegralInRange(0, 200);
  scenario.terminal_width = width == 0 ? 80 : width;
  return scenario;
}

// What a run on `scenario` must leave behind, worked out from the formats.
struct Expected {
  int exit_status = 0;
  Bytes players;
  Bytes ships;
  Bytes messages;
  std::optional<Bytes> log;
  std::vector<std::string> lines;
  bool wrote_over_a_cut_post = false;
  // The console lines after the odds line and the empty line below it: each
  // failure line, after the line that says its message was not stored when
  // it was not; a stopped run's last line, which names what failed, is not
  // among them.
  std::vector<std::string> console_lines;
};

Expected Predict(const Scenario& scenario) {
  Expected expected{0, scenario.players, scenario.ships, scenario.messages, std::nullopt, {}, false,
                    {}};
  if (scenario.log_kind == Scenario::Log::kPresent) expected.log = scenario.log;
  const bool whole_records = scenario.messages.size() % kMessageSize == 0;
  const bool posts = whole_records && scenario.messages.size() / kMessageSize >= 3;
  const std::string not_stored =
      " was not stored in data/twsmf.dat: " +
      std::string(whole_records ? "it holds fewer than 3 records"
                                : "its size is not a whole number of 186-byte records") +
      ".";
  // What an unfinished post leaves, a last record that is no posted one but
  // zeros and parts of one, is written over by the first post.
  if (posts && scenario.messages.size() / kMessageSize > 3) {
    const std::size_t last = scenario.messages.size() - kMessageSize;
    if (glimrax::IsRecordOfAnUnfinishedPost(std::span(scenario.messages).subspan(last), last)) {
      expected.messages.resize(last);
      expected.wrote_over_a_cut_post = true;
    }
  }
  std::optional<std::size_t> first_line_start;
  for (std::size_t number = 2; number <= 150; ++number) {
    const std::size_t player = number * kPlayerSize;
    const std::size_t ship = number * kShipSize;
    if (player + kPlayerSize > scenario.players.size() ||
        ship + kShipSize > scenario.ships.size()) {
      expected.exit_status = 100;
      return expected;
    }
    const std::int16_t status = Int16At(scenario.players, player + kStatusOffset);
    const std::int16_t reserve = Int16At(scenario.ships, ship + kReserveOffset);
    if (status <= 2000 || reserve < 0) continue;

    // A log that cannot be written is found out before the first message,
    // which leaves the message file as it was.
    if (scenario.log_kind == Scenario::Log::kReadOnly ||
        scenario.log_kind == Scenario::Log::kDirectory) {
      expected.exit_status = 5;  // access denied
      expected.messages = scenario.messages;
      expected.wrote_over_a_cut_post = false;
      return expected;
    }
    const std::string message =
        reserve == 0 ? "~2Sir! Our Cloaks have failed!"
                     : "~2Sensors indicate cloaking failer. Reactivating cloaking shield.";
    if (posts) {
      Bytes record(kMessageSize, 0);
      record[0] = static_cast<std::uint8_t>(message.size());
      std::copy(message.begin(), message.end(), record.begin() + 1);
      PutInt16(record, 161, static_cast<int>(number));
      PutInt16(record, 163, -3);
      const std::string time = "01:07:45 PM";  // the fixed clock's 13:07:45 on 3 May 2023
      const std::string date = "05/03/35";
      record[165] = static_cast<std::uint8_t>(time.size());
      std::copy(time.begin(), time.end(), record.begin() + 166);
      record[177] = static_cast<std::uint8_t>(date.size());
      std::copy(date.begin(), date.end(), record.begin() + 178);
      expected.messages.insert(expected.messages.end(), record.begin(), record.end());
    } else {
      expected.console_lines.push_back("The message to player #" + std::to_string(number) +
                                       not_stored);
    }
    // The line is built after the change: a name longer than 91 characters
    // takes in the status word's bytes as they are now.
    if (reserve == 0) {
      PutInt16(expected.players, player + kStatusOffset, status - 2000);
    } else {
      PutInt16(expected.ships, ship + kReserveOffset, reserve - 1);
    }
    const std::size_t name_length = std::min<std::size_t>(expected.players[player], 125);
    const auto name_start = expected.players.begin() + static_cast<std::ptrdiff_t>(player) + 1;
    const std::string name(name_start, name_start + static_cast<std::ptrdiff_t>(name_length));
    const std::string line =
        "Player #" + std::to_string(number) + " (" + name +
        (reserve == 0 ? ") had cloaking failer" : ") had cloaking failer. Recloaked.");
    if (!expected.log) expected.log = Bytes();
    AppendLogLine(*expected.log, line, first_line_start.value_or(0));
    if (!first_line_start) first_line_start = expected.log->size() - line.size() - 2;
    expected.lines.push_back(line);
    expected.console_lines.push_back(line);
  }
  return expected;
}

// The invariants on their own, apart from the exact prediction: a record
// file keeps its size, and only the bytes of `field` in records 2 to 150
// may differ.
void RequireOnlyFieldChanged(const Bytes& before, const Bytes& after, std::size_t record_size,
                             std::size_t field) {
  Require(before.size() == after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    const std::size_t number = i / record_size;
    const std::size_t offset = i % record_size;
    Require(number >= 2 && number <= 150 && (offset == field || offset == field + 1));
  }
}

void RequireGrewByWholeRecords(const Bytes& before, const Bytes& after) {
  Require(after.size() >= before.size());
  Require((after.size() - before.size()) % kMessageSize == 0);
  Require(std::equal(before.begin(), before.end(), after.begin()));
}

// Forwards the console's output to two screens: one that records the codes
// and one that renders them for a terminal.
class TeeScreen final : public glimrax::TextScreen {
 public:
  TeeScreen(glimrax::TextScreen& first, glimrax::TextScreen& second)
      : first_(first), second_(second) {}
  void PutGlyph(std::uint8_t code, glimrax::TextAttribute attribute) override {
    first_.PutGlyph(code, attribute);
    second_.PutGlyph(code, attribute);
  }
  void CarriageReturn() override {
    first_.CarriageReturn();
    second_.CarriageReturn();
  }
  void LineFeed(glimrax::TextAttribute attribute) override {
    first_.LineFeed(attribute);
    second_.LineFeed(attribute);
  }
  void Backspace() override {
    first_.Backspace();
    second_.Backspace();
  }
  void Beep() override {
    first_.Beep();
    second_.Beep();
  }
  void Present() override {
    first_.Present();
    second_.Present();
  }
  void Flush() override {
    first_.Flush();
    second_.Flush();
  }
  void DiscardTypedAhead() override {}

 private:
  glimrax::TextScreen& first_;
  glimrax::TextScreen& second_;
};

// The whole of the file `path` as `files` show it, or nothing when it does
// not open.
std::optional<Bytes> ContentsThrough(glimrax::FileSystem& files, const std::string& path) {
  const glimrax::testing::FileInFolder file = glimrax::testing::OpenFolderOf(files, path);
  const glimrax::OpenResult opened = files.OpenExisting(file.folder, file.name);
  if (!opened.error.ok()) return std::nullopt;
  Bytes bytes(opened.size);
  Require(files.ReadAt(opened.handle, 0, bytes).count == bytes.size());
  Require(files.Close(opened.handle).ok());
  return bytes;
}

std::string ReadTerminal(int fd) {
  std::string bytes(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
  Require(::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int terminal = ::memfd_create("terminal", 0);
  Require(terminal >= 0 && ::ftruncate(terminal, 0) == 0 && ::lseek(terminal, 0, SEEK_SET) == 0);

  FuzzedDataProvider input(data, size);
  const Scenario scenario = MakeScenario(input);
  const Expected expected = Predict(scenario);

  const std::string log_name = glimrax::testing::LogName();
  const auto put_files = [&scenario, &log_name](glimrax::testing::MemoryFileSystem& files) {
    files.Put(glimrax::testing::PlayersName(), scenario.players);
    files.Put(glimrax::testing::ShipsName(), scenario.ships);
    files.Put(glimrax::testing::MessagesName(), scenario.messages);
    switch (scenario.log_kind) {
      case Scenario::Log::kMissing:
        break;
      case Scenario::Log::kPresent:
        files.Put(log_name, scenario.log);
        break;
      case Scenario::Log::kReadOnly:
        files.PutReadOnly(log_name, scenario.log);
        break;
      case Scenario::Log::kDirectory:
        files.PutDirectory(log_name);
        break;
    }
  };
  glimrax::testing::MemoryFileSystem files;
  put_files(files);

  glimrax::testing::RecordingScreen recorded;
  glimrax::TerminalScreen rendered(terminal, scenario.terminal_width);
  TeeScreen screen(recorded, rendered);
  const glimrax::EventFlag no_break{0};
  glimrax::Console console(screen, &no_break, [] { std::abort(); });
  glimrax::testing::FixedClock clock;
  const glimrax::RunOutcome outcome =
      glimrax::testing::RunInProcess({scenario.prob, "data"}, files, clock, console);

  Require(outcome.exit_status() == expected.exit_status);
  Require(outcome.failure().has_value() == (expected.exit_status != 0));

  const Bytes& players = files.Contents(glimrax::testing::PlayersName());
  const Bytes& ships = files.Contents(glimrax::testing::ShipsName());
  const Bytes& messages = files.Contents(glimrax::testing::MessagesName());
  RequireOnlyFieldChanged(scenario.players, players, kPlayerSize, kStatusOffset);
  RequireOnlyFieldChanged(scenario.ships, ships, kShipSize, kReserveOffset);
  if (!expected.wrote_over_a_cut_post) RequireGrewByWholeRecords(scenario.messages, messages);
  Require(players == expected.players);
  Require(ships == expected.ships);
  Require(messages == expected.messages);
  if (scenario.log_kind == Scenario::Log::kPresent ||
      scenario.log_kind == Scenario::Log::kMissing) {
    Require(files.Has(log_name) == expected.log.has_value());
    if (expected.log) Require(files.Contents(log_name) == *expected.log);
  } else if (scenario.log_kind == Scenario::Log::kReadOnly) {
    Require(files.Contents(log_name) == scenario.log);
  }
  if (outcome.exit_status() == 0) Require(files.open_handles() == 0);

  // After the odds line and the empty line below it come the failure lines,
  // each after the word on its message if that was not stored, and for a
  // stopped run the line that names what failed; nothing else.
  std::string text = recorded.text;
  if (outcome.exit_status() != 0) {
    const std::size_t last = text.rfind("\r\n", text.size() - 3);
    Require(last != std::string::npos && text.compare(last + 2, 10, "Could not ") == 0);
    text.erase(last + 2);
  }
  std::string tail =
      "Probability of cloak failer: " + std::to_string(scenario.prob_value) + "\r\n\r\n";
  for (const std::string& line : expected.console_lines) tail += line + "\r\n";
  Require(text.size() >= tail.size() &&
          text.compare(text.size() - tail.size(), tail.size(), tail) == 0);

  RequireOnlyConsoleControls(ReadTerminal(terminal), recorded.text,
                             recorded.glyph_attributes.size());

  glimrax::testing::MemoryFileSystem dry_files;
  put_files(dry_files);
  glimrax::DryRunFileSystem layer(dry_files);
  glimrax::testing::RecordedConsole dry_console;
  glimrax::testing::FixedClock dry_clock;
  const glimrax::RunOutcome dry = glimrax::testing::RunInProcess({scenario.prob, "data"}, layer,
                                                                 dry_clock, dry_console.console);
  Require(dry.exit_status() == outcome.exit_status() && dry.failure() == outcome.failure());
  Require(dry_console.screen.text == recorded.text);
  for (const std::string& name : {glimrax::testing::PlayersName(), glimrax::testing::ShipsName(),
                                  glimrax::testing::MessagesName(), log_name}) {
    const std::optional<Bytes> seen = ContentsThrough(layer, name);
    if (files.Has(name) && seen) Require(*seen == files.Contents(name));
  }
  // A log that opens: one there or created by the run.
  if (scenario.log_kind == Scenario::Log::kPresent ||
      scenario.log_kind == Scenario::Log::kMissing) {
    Require(ContentsThrough(layer, log_name).has_value() == files.Has(log_name));
  }
  Require(dry_files.Contents(glimrax::testing::PlayersName()) == scenario.players);
  Require(dry_files.Contents(glimrax::testing::ShipsName()) == scenario.ships);
  Require(dry_files.Contents(glimrax::testing::MessagesName()) == scenario.messages);
  Require(dry_files.Has(log_name) == (scenario.log_kind != Scenario::Log::kMissing));
  if (scenario.log_kind == Scenario::Log::kPresent) {
    Require(dry_files.Contents(log_name) == scenario.log);
  }
  return 0;
}
