/*
 * Reads, writes and closes numbered records through an in-memory file system, and checks the
 * fields that the player and ship records keep at fixed offsets. The file tests open a RecordFile,
 * pass it to ReadRecord and WriteRecord with a record's bytes, and compare either the stored file
 * or the IoFailure that comes back. Faults are set by rule, so each failure code can be tied to
 * one call. The record tests need no file: they set bytes directly and check that a change touches
 * only its own field.
 */
#include "gamefiles/record_file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "file_by_path.h"
#include "gamefiles/player_record.h"
#include "gamefiles/ship_record.h"
#include "host_files.h"
#include "memory_file_system.h"

namespace glimrax {
namespace {

using testing::Bytes;
using testing::FailWith;
using testing::Fault;
using testing::HalfWayWithoutError;
using testing::MemoryFileSystem;
using testing::OpenRecordFileAt;

TEST(RecordFile, ReadsAndWritesWholeRecordsAtTheirNumbers) {
  MemoryFileSystem files;
  const auto data = testing::MakeHostData(151, {});
  files.Put("d/ShipFile.dat", data.ships);
  RecordFile ships;
  ASSERT_TRUE(OpenRecordFileAt(files, HostFile::kShips, "d/ShipFile.dat", ships).ok());
  ShipRecord ship;
  ASSERT_TRUE(ReadRecord(ships, 150, ship.bytes).ok());
  EXPECT_EQ(Bytes(ship.bytes.begin(), ship.bytes.end()), testing::Record(data.ships, 115, 150));

  // Ship 150's record, changed in one field, goes to number 7, so the write differs from what was
  // there and its place can be seen: bytes 805 to 919.
  SetCloakReserve(ship, 1);
  ASSERT_TRUE(WriteRecord(ships, 7, ship.bytes).ok());
  const Bytes& after = files.Contents("d/ShipFile.dat");
  ASSERT_EQ(after.size(), data.ships.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    const bool in_record_7 = i >= 7 * 115 && i < 8 * 115;
    if (!in_record_7) {
      ASSERT_EQ(after[i], data.ships[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(testing::Record(after, 115, 7), Bytes(ship.bytes.begin(), ship.bytes.end()));
  EXPECT_TRUE(CloseRecordFile(ships).ok());
  EXPECT_EQ(files.open_handles(), 0);
}

TEST(RecordFile, ARecordPartlyOrWhollyPastTheEndIsAShortRead) {
  MemoryFileSystem files;
  // Records 0 to 2 are whole and record 3 lacks its last byte. Record 9 would start at byte 1134,
  // past the end at 503; both reads give code 100.
  files.Put("d/p", Bytes(126 * 3 + 125, 0xAB));
  RecordFile players;
  ASSERT_TRUE(OpenRecordFileAt(files, HostFile::kPlayers, "d/p", players).ok());
  PlayerRecord player;
  EXPECT_TRUE(ReadRecord(players, 2, player.bytes).ok());
  const IoStatus partial = ReadRecord(players, 3, player.bytes);
  ASSERT_FALSE(partial.ok());
  EXPECT_EQ(partial.failure(), (IoFailure{100, HostFile::kPlayers, FileOperation::kRead}));
  EXPECT_EQ(ReadRecord(players, 9, player.bytes).failure().code, 100);
}

TEST(RecordFile, FailuresCarryTheirCodeAndPlace) {
  MemoryFileSystem files;
  files.Put("d/s", Bytes(115 * 4, 0));
  RecordFile ships;
  EXPECT_EQ(OpenRecordFileAt(files, HostFile::kShips, "d/missing", ships).failure(),
            (IoFailure{2, HostFile::kShips, FileOperation::kOpen}));
  ASSERT_TRUE(OpenRecordFileAt(files, HostFile::kShips, "d/s", ships).ok());
  ShipRecord ship;
  // Calls are numbered from 1, so this is the number of the next one. The rule relies on each
  // read, write and close below making exactly one file call; an extra call would shift every
  // later fault to the wrong operation.
  const int next = static_cast<int>(files.calls().size()) + 1;
  files.SetFaultRule([next](const testing::FileCall& call) -> std::optional<Fault> {
    if (call.index == next) return FailWith(ErrorKind::kDeviceFailure);
    if (call.index == next + 1) return HalfWayWithoutError();
    if (call.index == next + 2) return FailWith(ErrorKind::kNoRoom);
    if (call.index == next + 3) return FailWith(ErrorKind::kWriteProtected);
    if (call.index == next + 4) return FailWith(ErrorKind::kDeviceFailure);
    return std::nullopt;
  });
  EXPECT_EQ(ReadRecord(ships, 1, ship.bytes).failure(),
            (IoFailure{162, HostFile::kShips, FileOperation::kRead}));
  EXPECT_EQ(WriteRecord(ships, 1, ship.bytes).failure(),
            (IoFailure{101, HostFile::kShips, FileOperation::kWrite}));
  EXPECT_EQ(WriteRecord(ships, 1, ship.bytes).failure().code, 101);
  EXPECT_EQ(WriteRecord(ships, 1, ship.bytes).failure().code, 150);
  EXPECT_EQ(CloseRecordFile(ships).failure(),
            (IoFailure{162, HostFile::kShips, FileOperation::kClose}));
  // The handle is given up even though the close reported a failure.
  EXPECT_EQ(files.open_handles(), 0);
}

struct StatusCase {
  std::int16_t status;
  bool cloaked;
  // Looked at only when `cloaked` is true.
  std::int16_t dropped;
};

// The offset is 2000, and 2000 itself is not cloaked: 2001 is the lowest cloaked status and drops
// to 1.
TEST(PlayerRecord, CloakedMeansAboveTheOffsetAndDroppingSubtractsIt) {
  const StatusCase cases[] = {
      {2000, false, 0},     {2001, true, 1},    {-5, false, 0},    {0, false, 0},
      {32767, true, 30767}, {-32768, false, 0}, {2150, true, 150},
  };
  for (const StatusCase& c : cases) {
    PlayerRecord player = testing::MakePlayer(5, {"Ann", c.status, 0});
    const PlayerRecord before = player;
    EXPECT_EQ(IsCloaked(player), c.cloaked) << c.status;
    if (!c.cloaked) continue;
    DropCloak(player);
    EXPECT_EQ(StatusWord(player), c.dropped);
    for (std::size_t i = 0; i < kPlayerRecordSize; ++i) {
      if (i != 92 && i != 93) {
        ASSERT_EQ(player.bytes[i], before.bytes[i]) << i;
      }
    }
  }
}

// 0x07D1 is 2001, and 0xFFFB read as a signed number is -5.
TEST(PlayerRecord, StatusWordIsLittleEndianAtOffset92) {
  PlayerRecord player;
  player.bytes[92] = 0xD1;
  player.bytes[93] = 0x07;
  EXPECT_EQ(StatusWord(player), 2001);
  player.bytes[92] = 0xFB;
  player.bytes[93] = 0xFF;
  EXPECT_EQ(StatusWord(player), -5);
}

// The length byte can claim up to 255, but a record of 126 bytes has room for 125 characters after
// it, so 126 and 255 both give 125.
TEST(PlayerRecord, NameIsCutAtTheEndOfTheRecord) {
  const std::pair<int, std::size_t> cases[] = {{0, 0}, {1, 1}, {125, 125}, {126, 125}, {255, 125}};
  for (const auto& [length_byte, length] : cases) {
    PlayerRecord player;
    for (std::size_t i = 1; i < kPlayerRecordSize; ++i) player.bytes[i] = 'a';
    player.bytes[0] = static_cast<std::uint8_t>(length_byte);
    EXPECT_EQ(Name(player), std::string(length, 'a')) << length_byte;
  }
  PlayerRecord control;
  control.bytes[0] = 3;
  control.bytes[1] = 0x1B;
  control.bytes[2] = 0x00;
  control.bytes[3] = 0xFF;
  // The count of 3 keeps the zero byte in the expected name: control characters come back
  // unchanged.
  EXPECT_EQ(Name(control), std::string("\x1b\0\xff", 3));
}

TEST(ShipRecord, CloakReserveIsLittleEndianAtTheOddOffset87) {
  ShipRecord ship = testing::MakeShip(3, 0);
  ship.bytes[87] = 0x01;
  ship.bytes[88] = 0x00;
  const ShipRecord before = ship;
  EXPECT_EQ(CloakReserve(ship), 1);
  SetCloakReserve(ship, 0);
  EXPECT_EQ(ship.bytes[87], 0x00);
  EXPECT_EQ(ship.bytes[88], 0x00);
  for (std::size_t i = 0; i < kShipRecordSize; ++i) {
    if (i != 87 && i != 88) {
      ASSERT_EQ(ship.bytes[i], before.bytes[i]) << i;
    }
  }
  // -1 is 0xFFFF, so both bytes must change; a write of the low byte alone would leave byte 88 at
  // 0.
  SetCloakReserve(ship, -1);
  EXPECT_EQ(ship.bytes[87], 0xFF);
  EXPECT_EQ(ship.bytes[88], 0xFF);
}

}  // namespace
}  // namespace glimrax
