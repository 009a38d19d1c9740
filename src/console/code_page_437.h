// The glyphs of code page 437, the character set of the host game's texts,
// as the console shows them on a UTF-8 terminal.
#pragma once

#include <cstdint>
#include <string_view>

namespace glimrax {

// The glyph of `code` in UTF-8: one to three bytes, never a control byte.
std::string_view GlyphUtf8(std::uint8_t code);

// The glyph of `code` for a terminal that takes ASCII only: the glyph itself
// when it is printable ASCII, else "?". Never a byte from 0x80 up.
std::string_view GlyphAscii(std::uint8_t code);

}  // namespace glimrax
