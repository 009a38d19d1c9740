#include "selfcheck/integrity_stamp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string_view>
#include <vector>

#include "memory_file_system.h"
#include "selfcheck/crc32.h"
#include "selfcheck/program_check.h"

namespace glimrax {
namespace {

using testing::BytesOf;

TEST(Crc32, MatchesThePublishedCheckValues) {
  EXPECT_EQ(Crc32(BytesOf("123456789")), 0xCBF43926u);
  EXPECT_EQ(Crc32(BytesOf("")), 0x00000000u);
  EXPECT_EQ(Crc32(BytesOf("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
  const auto whole = BytesOf("123456789");
  EXPECT_EQ(Crc32(std::span(whole).subspan(4), Crc32(std::span(whole).first(4))), 0xCBF43926u);
}

// CRC-32 from its definition, a bit at a time: the reference for the table
// and the carry-less folding alike.
std::uint32_t BitWiseCrc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  crc = ~crc;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xEDB88320u : 0u);
  }
  return ~crc;
}

// The folding takes whole 16-byte blocks from 64 bytes on and leaves the rest
// to the table, so every length around those steps and every start within a
// block is compared with the checksum from its definition.
TEST(Crc32, GivesTheDefinedChecksumForEveryLengthAndAlignment) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> bytes(5000);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
  for (std::size_t start = 0; start < 16; ++start) {
    for (std::size_t length = 0; length <= 300; ++length) {
      const auto piece = std::span(bytes).subspan(start, length);
      const auto seed = static_cast<std::uint32_t>(random());
      ASSERT_EQ(Crc32(piece, seed), BitWiseCrc32(piece, seed))
          << "start " << start << ", length " << length;
    }
  }
  EXPECT_EQ(Crc32(bytes), BitWiseCrc32(bytes, 0));
  const std::vector<std::uint8_t> zeros(4096), ones(4096, 0xFF);
  EXPECT_EQ(Crc32(zeros), BitWiseCrc32(zeros, 0));
  EXPECT_EQ(Crc32(ones), BitWiseCrc32(ones, 0));
}

TEST(IntegrityStamp, AcceptsOnlyAnUnchangedStampedImage) {
  std::vector<std::uint8_t> image = BytesOf(
      "\x7f"
      "ELF pretend program bytes");
  EXPECT_EQ(CheckStampedImage(image), IntegrityVerdict::kUnstamped);
  const auto stamp = MakeStamp(image);
  image.insert(image.end(), stamp.begin(), stamp.end());
  EXPECT_EQ(CheckStampedImage(image), IntegrityVerdict::kIntact);

  for (std::size_t i = 0; i < image.size(); ++i) {
    std::vector<std::uint8_t> changed = image;
    changed[i] ^= 0x01;
    const IntegrityVerdict verdict = CheckStampedImage(changed);
    ASSERT_NE(verdict, IntegrityVerdict::kIntact) << "byte " << i;
  }
  std::vector<std::uint8_t> cut(image.begin(), image.end() - 1);
  EXPECT_EQ(CheckStampedImage(cut), IntegrityVerdict::kUnstamped);
  EXPECT_EQ(CheckStampedImage({}), IntegrityVerdict::kUnstamped);
}

std::vector<std::uint8_t> StampedImage(std::size_t program_size) {
  std::mt19937 random(11);
  std::vector<std::uint8_t> image(program_size);
  for (std::uint8_t& byte : image) byte = static_cast<std::uint8_t>(random());
  const auto stamp = MakeStamp(image);
  image.insert(image.end(), stamp.begin(), stamp.end());
  return image;
}

// The verdict must not depend on where the pieces of the file end, the
// stamp's own bytes included.
TEST(IntegrityStamp, JudgesAFileReadInPiecesOfAnySizeLikeTheWholeFile) {
  const std::vector<std::uint8_t> image = StampedImage(1000);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{12}, std::size_t{64},
                                  std::size_t{999}, image.size()}) {
    for (const std::size_t changed_byte : {std::size_t{0}, std::size_t{999}, image.size() - 1}) {
      std::vector<std::uint8_t> changed = image;
      changed[changed_byte] ^= 0x80;
      StampVerifier intact(image.size()), damaged(image.size());
      for (std::size_t at = 0; at < image.size(); at += piece) {
        const std::size_t length = std::min(piece, image.size() - at);
        intact.Consume(std::span(image).subspan(at, length));
        damaged.Consume(std::span(changed).subspan(at, length));
      }
      EXPECT_EQ(intact.Verdict(), IntegrityVerdict::kIntact) << "pieces of " << piece;
      EXPECT_NE(damaged.Verdict(), IntegrityVerdict::kIntact)
          << "pieces of " << piece << ", byte " << changed_byte;
    }
  }
}

class ProgramFileTest : public ::testing::Test {
 protected:
  void TearDown() override { std::remove(path_.c_str()); }

  void Write(const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  // A name of each test's own: ctest runs the cases side by side, and other
  // builds' tests share the folder.
  std::string path_ = ::testing::TempDir() + "glimrax_program_file_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                      std::to_string(::getpid());
};

// A file many times the program's size, with a change near its end.
TEST_F(ProgramFileTest, ChecksALargeFileToItsLastByte) {
  std::vector<std::uint8_t> image = StampedImage((std::size_t{9} << 20) + 3);
  Write(image);
  EXPECT_EQ(CheckProgramFile(path_), IntegrityVerdict::kIntact);
  image[image.size() - kStampSize - 1] ^= 0x01;
  Write(image);
  EXPECT_EQ(CheckProgramFile(path_), IntegrityVerdict::kChanged);
  image.pop_back();
  Write(image);
  EXPECT_EQ(CheckProgramFile(path_), IntegrityVerdict::kUnstamped);
  EXPECT_EQ(CheckProgramFile(path_ + ".missing"), IntegrityVerdict::kUnreadable);
}

// What cannot be seen whole as a file's bytes: nothing to map, or no file.
TEST_F(ProgramFileTest, JudgesAnEmptyFileUnstampedAndAFolderUnreadable) {
  Write({});
  EXPECT_EQ(CheckProgramFile(path_), IntegrityVerdict::kUnstamped);
  EXPECT_EQ(CheckProgramFile(::testing::TempDir()), IntegrityVerdict::kUnreadable);
}

// The running program's file comes opened; the check reads it through that
// descriptor, whatever its path says by then, and closes it.
TEST_F(ProgramFileTest, ChecksTheFileOpenedBeforeAndClosesIt) {
  Write(StampedImage(4096));
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::remove(path_.c_str());
  EXPECT_EQ(CheckProgramFile(ProgramFile(path_, fd)), IntegrityVerdict::kIntact);
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

}  // namespace
}  // namespace glimrax
