// What may reach a terminal from the console: glyphs as UTF-8 with no C0 or
// C1 control among them, and the screen's own controls: SGR colour
// sequences, ESC D (line feed), CR, and BEL and BS for the beep and the
// backspace that the console's write rules give codes 7 and 8.
#pragma once

#include <cstddef>
#include <string_view>

// Aborts unless `terminal` holds only the above, with exactly one glyph for
// each of `glyphs` cells written, and no more BEL or BS than `codes` (the
// character codes that the console was given) hold codes 7 and 8.
void RequireOnlyConsoleControls(std::string_view terminal, std::string_view codes,
                                std::size_t glyphs);
