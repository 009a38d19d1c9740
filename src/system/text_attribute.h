// The attribute that every character written to the console takes on: bits
// 0-3 the foreground colour, bits 4-6 the background colour, bit 7 blink.
// Colour numbers are those of the PC text screen: 0 black, 1 blue, 2 green,
// 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, and 8-15 their light forms.
#pragma once

#include <cstdint>

namespace glimrax {

using TextAttribute = std::uint8_t;

inline constexpr TextAttribute kBlinkBit = 0x80;

inline constexpr std::uint8_t Foreground(TextAttribute attribute) { return attribute & 0x0F; }
inline constexpr std::uint8_t Background(TextAttribute attribute) {
  return (attribute >> 4) & 0x07;
}
inline constexpr bool Blinks(TextAttribute attribute) { return (attribute & kBlinkBit) != 0; }

// The attribute after choosing the foreground `color`: a value of 16 or more
// is colour `color` mod 16, blinking. The background stays.
inline constexpr TextAttribute WithTextColor(TextAttribute attribute, std::uint8_t color) {
  const auto blink = static_cast<TextAttribute>(color >= 16 ? kBlinkBit : 0);
  return static_cast<TextAttribute>((attribute & 0x70) | blink | (color & 0x0F));
}

// The attribute after choosing the background `color` mod 8. The foreground
// and blink stay.
inline constexpr TextAttribute WithTextBackground(TextAttribute attribute, std::uint8_t color) {
  return static_cast<TextAttribute>((attribute & 0x8F) | ((color & 0x07) << 4));
}

}  // namespace glimrax
