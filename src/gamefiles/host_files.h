// The host game's files in the data directory, in one table: what each file
// is, its name, its record size, its number in the error line, the message
// for a missing one, and the order in which the run checks them. Everything
// else that names a host file derives from this table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace glimrax {

// A host file. Its number is the first group of the error line's place, and
// the record files are opened in the order of their numbers.
enum class HostFile : std::uint16_t {
  kPlayers = 0x0001,   // the players' records
  kShips = 0x0002,     // the ships' records
  kMessages = 0x0003,  // the messages waiting for players
  kEventLog = 0x0004,  // the running text log
};

struct HostFileFacts {
  HostFile file;
  // As the host game spells it.
  std::string_view name;
  // The size of one record; 0 for the log, a text file of lines.
  std::size_t record_size;
  // Start-up's message when the file is not there; empty for the log, which
  // the run creates when it is missing.
  std::string_view missing_message;
  // Where start-up tests that the file exists (and where the pass closes it):
  // 0 first. Not the order in which the files are opened.
  int check_order;
  // Whether a run holds this file's lock for the whole pass, which keeps
  // other runs, and scripts that take the same lock, out of the data folder.
  bool holds_folder_lock;
};

// By number: kHostFiles[n - 1] is the file numbered n.
inline constexpr std::array<HostFileFacts, 4> kHostFiles{{
    {HostFile::kPlayers, "twdata.dat", 126, "Error: TWDATA.DAT not found.", 0, true},
    {HostFile::kShips, "ShipFile.dat", 115, "Error: SHIPFILE.DAT not found.", 2, false},
    {HostFile::kMessages, "twsmf.dat", 186, "Error: TWSMF.DAT not found.", 1, false},
    {HostFile::kEventLog, "twopeng.dat", 0, "", 3, false},
}};

inline constexpr std::size_t kHostFileCount = kHostFiles.size();

constexpr std::size_t IndexOf(HostFile file) { return static_cast<std::size_t>(file) - 1; }

static_assert([] {
  for (std::size_t i = 0; i < kHostFileCount; ++i) {
    if (IndexOf(kHostFiles[i].file) != i) return false;
  }
  return true;
}());

constexpr const HostFileFacts& FactsOf(HostFile file) { return kHostFiles[IndexOf(file)]; }

constexpr bool IsRecordFile(const HostFileFacts& facts) { return facts.record_size != 0; }

// The host files in the order of start-up's existence tests.
constexpr std::array<HostFile, kHostFileCount> InCheckOrder() {
  std::array<HostFile, kHostFileCount> order{};
  for (const HostFileFacts& facts : kHostFiles) {
    order[static_cast<std::size_t>(facts.check_order)] = facts.file;
  }
  return order;
}

// The record file whose lock stands for the whole data folder.
constexpr HostFile FolderLockFile() {
  for (const HostFileFacts& facts : kHostFiles) {
    if (facts.holds_folder_lock) return facts.file;
  }
  return HostFile::kPlayers;
}

static_assert(IsRecordFile(FactsOf(FolderLockFile())) &&
                  FactsOf(FolderLockFile()).holds_folder_lock,
              "one record file holds the folder's lock");

// The longest of the names, which bounds the length of the data path.
constexpr std::size_t LongestHostFileName() {
  std::size_t longest = 0;
  for (const HostFileFacts& facts : kHostFiles) {
    longest = facts.name.size() > longest ? facts.name.size() : longest;
  }
  return longest;
}

}  // namespace glimrax
