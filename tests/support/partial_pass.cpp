/*
 * Works out what each cloak failure leaves in the host files, and compares a folder with those
 * effects up to some point. EffectsAtProbZero turns the starting data into an ordered list of
 * changed records, message text and log line. CheckPartialPass then walks that list once each for
 * the records, the messages and the log, since each file may have come a different distance.
 * Problems are gathered as text, so that one run can report several. PutHostFolder and
 * CheckStoppedPass wrap this for tests that work on a real folder.
 */
#include "partial_pass.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "program_run.h"

namespace glimrax::testing {
namespace {

constexpr std::size_t kStatusOffset = 92;
constexpr std::size_t kReserveOffset = 87;
constexpr std::size_t kToPlayerOffset = 161;

// Low byte first and signed: bytes FF FF give -1, which is how a negative reserve is read. The
// caller must leave two bytes at `at`; nothing checks it.
std::int16_t Read16(const Bytes& bytes, std::size_t at) {
  return static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8));
}

void Write16(Bytes& bytes, std::size_t at, int value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// The byte at `at` is the length and the text follows it. The length is capped at `room`, so a
// wrong length byte cannot pull in the fields behind the text.
std::string StoredText(const Bytes& record, std::size_t at, std::size_t room) {
  const std::size_t length = std::min<std::size_t>(record[at], room);
  return std::string(record.begin() + static_cast<long>(at + 1),
                     record.begin() + static_cast<long>(at + 1 + length));
}

// In `pattern` a 9 stands for any digit and a ? for any character; the rest must match exactly.
// "99:99:99 ?M" takes "10:05:33 PM" but not "9:05:33 PM", which is one character short.
bool IsStamp(const std::string& text, const std::string& pattern) {
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (pattern[i] == '9' ? !digit : text[i] != pattern[i] && pattern[i] != '?') return false;
  }
  return true;
}

// Text, player and the -3 must match exactly. The time and date are checked for their form only,
// as the effect does not hold the moment of the pass.
bool IsMessageFor(const Bytes& record, const CloakFailureEffect& effect) {
  return StoredText(record, 0, 160) == effect.message_text &&
         Read16(record, kToPlayerOffset) == effect.player && Read16(record, 163) == -3 &&
         IsStamp(StoredText(record, 165, 11), "99:99:99 ?M") &&
         IsStamp(StoredText(record, 177, 8), "99/99/99");
}

}  // namespace

// The list is in rising player number, the order that the checks below rely on. Both records are
// kept for each failure although only one of them changes.
std::vector<CloakFailureEffect> EffectsAtProbZero(const HostData& data) {
  std::vector<CloakFailureEffect> effects;
  for (int number = 2; number <= 150; ++number) {
    Bytes player = Record(data.players, kPlayerRecordSize, static_cast<std::size_t>(number));
    Bytes ship = Record(data.ships, kShipRecordSize, static_cast<std::size_t>(number));
    const int status = Read16(player, kStatusOffset);
    const int reserve = Read16(ship, kReserveOffset);
    // A status of 2000 or less, or a negative reserve, means no failure, so such a player's
    // records must stay as they were.
    if (status <= 2000 || reserve < 0) continue;
    const std::string name = StoredText(player, 0, 125);
    CloakFailureEffect effect{number, player, ship, "", ""};
    // With no reserve the status loses 2000, so 2100 becomes 100. Otherwise the reserve drops by
    // one and the status stays.
    if (reserve == 0) {
      Write16(effect.player_record, kStatusOffset, status - 2000);
      effect.message_text = "~2Sir! Our Cloaks have failed!";
      effect.line = "Player #" + std::to_string(number) + " (" + name + ") had cloaking failer";
    } else {
      Write16(effect.ship_record, kReserveOffset, reserve - 1);
      effect.message_text = "~2Sensors indicate cloaking failer. Reactivating cloaking shield.";
      effect.line =
          "Player #" + std::to_string(number) + " (" + name + ") had cloaking failer. Recloaked.";
    }
    effects.push_back(effect);
  }
  return effects;
}

// One player for each kind of failure: player 3 ends with status 100, and player 4 keeps 2200
// while the reserve goes from 1 to 0.
HostData TwoCloaked() {
  return MakeHostData(151, {{3, {"Lina", 2100, 0}}, {4, {"Oskar", 2200, 1}}}, 4);
}

HostData AllCloaked() {
  std::vector<std::pair<int, PlayerSetup>> players;
  // Indexed by number % 4: player 2 gets 3, player 3 gets -1, player 4 gets 0 and player 5 gets 1.
  // The players with -1 have no effect in the list. Statuses run from 2003 to 2151, all above
  // 2000.
  const std::int16_t reserves[] = {0, 1, 3, -1};
  for (int number = 2; number <= 150; ++number) {
    players.push_back({number,
                       {"Cloaked " + std::to_string(number),
                        static_cast<std::int16_t>(2001 + number), reserves[number % 4]}});
  }
  return MakeHostData(151, players, 5);
}

const Bytes& OldLogText() {
  static const Bytes text = {'O', 'l', 'd', ' ', 'l', 'i', 'n', 'e', '\r', '\n'};
  return text;
}

Bytes MarkedLog() {
  Bytes log = OldLogText();
  log.push_back(0x1A);
  return log;
}

// Without `with_log` no log is written, and one already in the folder stays.
void PutHostFolder(const std::string& folder, const HostData& data, bool with_log) {
  std::filesystem::create_directories(folder);
  WriteFileBytes(folder + "/twdata.dat", data.players);
  WriteFileBytes(folder + "/ShipFile.dat", data.ships);
  WriteFileBytes(folder + "/twsmf.dat", data.messages);
  if (with_log) WriteFileBytes(folder + "/twopeng.dat", MarkedLog());
}

// `log_existed` must agree with the `with_log` given to PutHostFolder. The default
// LastWrite::kWhole applies here, so a write cut at a page's end is reported as a problem.
PassProgress CheckStoppedPass(const std::string& folder, const HostData& data, bool log_existed,
                              bool posts_may_be_missing) {
  PassProgress progress;
  EXPECT_EQ(CheckPartialPass(data, EffectsAtProbZero(data), log_existed, MarkedLog(), OldLogText(),
                             ReadHostFolder(folder), posts_may_be_missing, progress),
            "");
  return progress;
}

HostFolderFiles ReadHostFolder(const std::string& folder) {
  HostFolderFiles files;
  files.players = ReadFileBytes(folder + "/twdata.dat");
  files.ships = ReadFileBytes(folder + "/ShipFile.dat");
  files.messages = ReadFileBytes(folder + "/twsmf.dat");
  const std::string log = folder + "/twopeng.dat";
  // Only a plain file is a log; a FIFO in its place would block the read.
  struct stat info {};
  files.has_log = ::stat(log.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  if (files.has_log) files.log = ReadFileBytes(log);
  return files;
}

std::string CheckRecordsInPassOrder(const HostData& initial,
                                    const std::vector<CloakFailureEffect>& effects,
                                    const Bytes& players, const Bytes& ships, int& written_back) {
  written_back = 0;
  std::string problems;
  if (players.size() != initial.players.size()) problems += "twdata.dat changed size; ";
  if (ships.size() != initial.ships.size()) problems += "ShipFile.dat changed size; ";
  // The records below are found by number times record size, so files of another size are not
  // compared any further.
  if (!problems.empty()) return problems;

  // These copies take over the records of failing players just as found. Whatever still differs at
  // the end therefore lies in a record that no failure writes.
  Bytes expected_players = initial.players;
  Bytes expected_ships = initial.ships;
  bool an_earlier_one_unwritten = false;
  for (const CloakFailureEffect& effect : effects) {
    const auto n = static_cast<std::size_t>(effect.player);
    const Bytes player = Record(players, kPlayerRecordSize, n);
    const Bytes ship = Record(ships, kShipRecordSize, n);
    const Bytes old_player = Record(initial.players, kPlayerRecordSize, n);
    const Bytes old_ship = Record(initial.ships, kShipRecordSize, n);
    // Both records must be in the same state: a new player record beside an untouched ship record
    // counts as new only if the failure leaves the ship as it was.
    const bool is_new = player == effect.player_record && ship == effect.ship_record;
    const bool is_old = player == old_player && ship == old_ship;
    if (!is_new && !is_old) {
      problems += "records of player " + std::to_string(n) + " are neither old nor new; ";
    }
    if (is_new && !is_old) {
      // If player 3 is still old and player 4 is new, player 4 is reported, as the pass reaches 3
      // first.
      if (an_earlier_one_unwritten)
        problems += "player " + std::to_string(n) + " written out of order; ";
      ++written_back;
    } else {
      an_earlier_one_unwritten = true;
    }
    std::copy(player.begin(), player.end(),
              expected_players.begin() + static_cast<long>(n * kPlayerRecordSize));
    std::copy(ship.begin(), ship.end(),
              expected_ships.begin() + static_cast<long>(n * kShipRecordSize));
  }
  if (players != expected_players) problems += "a record no failure wrote changed in twdata.dat; ";
  if (ships != expected_ships) problems += "a record no failure wrote changed in ShipFile.dat; ";
  return problems;
}

std::string CheckPartialPass(const HostData& initial,
                             const std::vector<CloakFailureEffect>& effects, bool log_existed,
                             const Bytes& initial_log, const Bytes& old_log_text,
                             const HostFolderFiles& now, bool posts_may_be_missing,
                             PassProgress& progress, LastWrite last_write) {
  progress = PassProgress{};
  // Records: the failures written back come first in the pass's order, and
  // every record that no failure wrote is as it was.
  std::string problems =
      CheckRecordsInPassOrder(initial, effects, now.players, now.ships, progress.records);
  if (now.players.size() != initial.players.size() || now.ships.size() != initial.ships.size()) {
    return problems;
  }

  // Messages: the old ones, then whole new ones in the pass's order.
  if (!StartsWith(now.messages, initial.messages)) problems += "waiting messages changed; ";
  // The min keeps the unsigned subtraction from wrapping when the file has shrunk; `added` is then
  // 0.
  const std::size_t added =
      now.messages.size() - std::min(now.messages.size(), initial.messages.size());
  const bool cut_at_a_page = last_write == LastWrite::kMayBeCutAtAPage;
  if (added % kMessageRecordSize != 0) {
    // The size of the whole file counts here, not `added`, because pages are measured from the
    // start of the file.
    if (cut_at_a_page && now.messages.size() % kPageSize == 0) {
      progress.last_write_cut = true;
    } else {
      problems += "a partial message record; ";
    }
  }
  std::size_t next_effect = 0;
  // Only whole records are visited; a partial one at the end was dealt with above.
  for (std::size_t at = initial.messages.size(); at + kMessageRecordSize <= now.messages.size();
       at += kMessageRecordSize) {
    const Bytes record(now.messages.begin() + static_cast<long>(at),
                       now.messages.begin() + static_cast<long>(at + kMessageRecordSize));
    // Effects whose post may have failed are passed over until one fits. `next_effect` never goes
    // back, so no failure can account for two messages.
    while (next_effect < effects.size() && posts_may_be_missing &&
           !IsMessageFor(record, effects[next_effect])) {
      ++next_effect;
    }
    if (next_effect == effects.size() || !IsMessageFor(record, effects[next_effect])) {
      // A post made the file whole-sized for its record, and the kill came
      // before the write, or cut it at a page boundary: zeros from there on.
      const bool last = at + kMessageRecordSize == now.messages.size();
      // The first page boundary after the record's start. A record that ends at or before it
      // crosses no page and cannot count as cut.
      const auto boundary = static_cast<std::size_t>((at / kPageSize + 1) * kPageSize);
      const bool zero_from_the_boundary =
          boundary < at + kMessageRecordSize &&
          std::all_of(record.begin() + static_cast<long>(boundary - at), record.end(),
                      [](std::uint8_t byte) { return byte == 0; });
      if (cut_at_a_page && last && zero_from_the_boundary &&
          IsRecordOfAnUnfinishedPost(record, at)) {
        progress.last_write_cut = true;
        break;
      }
      problems += "message " + std::to_string(progress.posts) + " is not the next post; ";
      break;
    }
    ++next_effect;
    progress.posts = static_cast<int>(next_effect);
  }
  // `next_effect` also counts the effects passed over, so the records are counted instead. A lone
  // message for player 4 after a missing one for player 3 gives 1, not 2.
  if (posts_may_be_missing) progress.posts = static_cast<int>(added / kMessageRecordSize);

  // The log: as it was, or its old text and then whole lines in order.
  if (!now.has_log) {
    if (log_existed) problems += "the log vanished; ";
    return problems;
  }
  // A log still bearing its end mark had no append, so `lines` stays 0.
  if (log_existed && now.log == initial_log) return problems;
  // Lines are added until the expected text is at least as long as the log. With the old text of
  // 10 bytes and Lina's line of 38, a log of 48 bytes stops after one line. A log that has lost
  // only its end mark equals the old text and passes with no lines.
  Bytes expected = old_log_text;
  for (const CloakFailureEffect& effect : effects) {
    if (expected.size() >= now.log.size()) break;
    expected.insert(expected.end(), effect.line.begin(), effect.line.end());
    expected.push_back('\r');
    expected.push_back('\n');
    ++progress.lines;
  }
  if (expected == now.log) return problems;
  if (cut_at_a_page && now.log.size() % kPageSize == 0 && StartsWith(expected, now.log)) {
    // The line that was cut has been counted above but is not whole in the log.
    --progress.lines;
    progress.last_write_cut = true;
    return problems;
  }
  problems += "the log is not its old text and whole lines in order; ";
  return problems;
}

}  // namespace glimrax::testing
