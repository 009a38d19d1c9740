// The text screen under the console: cells of a character code and an
// attribute, a cursor that moves only by writing, and a beep. Two renderings
// stand behind it, one for a terminal and one for plain text.
#pragma once

#include <cstdint>

#include "system/text_attribute.h"

namespace glimrax {

class TextScreen {
 public:
  virtual ~TextScreen() = default;

  // Shows the glyph of `code` at the cursor and moves the cursor one column
  // right; from the last column it goes at once to the start of the next row.
  virtual void PutGlyph(std::uint8_t code, TextAttribute attribute) = 0;
  virtual void CarriageReturn() = 0;
  // One row down in the same column; on the bottom row the screen scrolls
  // and the new row shows the background of `attribute`.
  virtual void LineFeed(TextAttribute attribute) = 0;
  // One column left, never past the leftmost column.
  virtual void Backspace() = 0;
  virtual void Beep() = 0;
  // Ends one write of the console. A terminal shows it at once; a plain
  // stream may hold it back until Flush, since nobody reads a file or a pipe
  // while a run of a few milliseconds goes on, and every write is a system
  // call.
  virtual void Present() = 0;
  // Puts everything written so far out, held-back text included.
  virtual void Flush() = 0;
  // Throws away keys typed ahead.
  virtual void DiscardTypedAhead() = 0;
};

}  // namespace glimrax
