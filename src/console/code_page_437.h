// The glyphs of code page 437, the character set of the host game's texts,
// as the console shows them on a UTF-8 terminal.
#pragma once

#include <cstdint>
#include <string_view>

namespace glimrax {

// The glyph of `code` in UTF-8: one to three bytes, never a control byte.
std::string_view GlyphUtf8(std::uint8_t code);

}  // namespace glimrax
