/*
 * Checks a CRC-32 against known values, and a stamp that is appended to a program image to show
 * later changes. The stamp is made from the unstamped bytes and put at their end; the check then
 * takes the whole image and gives a verdict.
 */
#include "app/integrity_stamp.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "app/crc32.h"

namespace glimrax {
namespace {

std::vector<std::uint8_t> BytesOf(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(Crc32, MatchesThePublishedCheckValues) {
  EXPECT_EQ(Crc32(BytesOf("123456789")), 0xCBF43926u);
  EXPECT_EQ(Crc32(BytesOf("")), 0x00000000u);
  EXPECT_EQ(Crc32(BytesOf("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
  const auto whole = BytesOf("123456789");
  // The checksum of the first four bytes is passed on as the start for the rest, so data can be
  // summed in pieces.
  EXPECT_EQ(Crc32(std::span(whole).subspan(4), Crc32(std::span(whole).first(4))), 0xCBF43926u);
}

TEST(IntegrityStamp, AcceptsOnlyAnUnchangedStampedImage) {
  // The literal is split because 'E' is a hex digit and would otherwise be read as part of the
  // escape.
  std::vector<std::uint8_t> image = BytesOf(
      "\x7f"
      "ELF pretend program bytes");
  EXPECT_EQ(CheckStampedImage(image), IntegrityVerdict::kUnstamped);
  const auto stamp = MakeStamp(image);
  image.insert(image.end(), stamp.begin(), stamp.end());
  EXPECT_EQ(CheckStampedImage(image), IntegrityVerdict::kIntact);

  // Covers the stamp's own bytes as well as the program's.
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

}  // namespace
}  // namespace glimrax
