/*
 * Checks the packing of a text attribute byte: foreground in bits 0 to 3, background in bits 4 to
 * 6, blink in bit 7.
 */
#include "system/text_attribute.h"

#include <gtest/gtest.h>

namespace glimrax {
namespace {

struct AttributeCase {
  TextAttribute before;
  std::uint8_t color;
  TextAttribute after;
};

TEST(SetTextColor, SetsForegroundAndBlinkAndKeepsBackground) {
  // A colour above 15 sets blink and its low four bits are the foreground: 16 turns 0x00 into
  // 0x80, while 9 clears the blink of 0x8A, giving 0x09.
  const AttributeCase cases[] = {
      {0x07, 1, 0x01},   {0x40, 143, 0xCF}, {0xCF, 15, 0x4F},  {0x00, 16, 0x80}, {0x30, 31, 0xBF},
      {0x30, 143, 0xBF}, {0x7F, 0, 0x70},   {0x12, 255, 0x9F}, {0x8A, 9, 0x09},
  };
  for (const AttributeCase& c : cases) {
    EXPECT_EQ(WithTextColor(c.before, c.color), c.after)
        << "attribute " << int{c.before} << " colour " << int{c.color};
  }
}

TEST(SetTextBackground, UsesTheLowThreeBitsAndKeepsForegroundAndBlink) {
  // Bit 3 of the background is dropped, so it never reaches blink: 12 counts as 4 (0x8F becomes
  // 0xCF) and 8 as 0.
  const AttributeCase cases[] = {
      {0x07, 0, 0x07}, {0x8F, 12, 0xCF}, {0x01, 7, 0x71}, {0x71, 8, 0x01}, {0xFF, 255, 0xFF},
  };
  for (const AttributeCase& c : cases) {
    EXPECT_EQ(WithTextBackground(c.before, c.color), c.after)
        << "attribute " << int{c.before} << " colour " << int{c.color};
  }
}

TEST(TextAttribute, ColourAndBackgroundCommute) {
  for (int fg = 0; fg < 256; ++fg) {
    for (int bg = 0; bg < 16; ++bg) {
      const auto f = static_cast<std::uint8_t>(fg);
      const auto b = static_cast<std::uint8_t>(bg);
      ASSERT_EQ(WithTextColor(WithTextBackground(0x07, b), f),
                WithTextBackground(WithTextColor(0x07, f), b));
    }
  }
}

}  // namespace
}  // namespace glimrax
