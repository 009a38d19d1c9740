// The text screen on a terminal: glyphs in UTF-8 (or ASCII), colours as SGR
// sequences. The screen keeps its own count of the cursor column, because a
// terminal holds back the wrap after the last column until the next glyph,
// and the console must wrap at once.
#pragma once

#include <string>

#include "system/text_screen.h"

namespace glimrax {

// What the terminal takes besides printable text.
struct TerminalStyle {
  // Colour and cursor sequences; without them the screen sends line ends
  // where it would move the cursor, and no colour.
  bool sequences = true;
  // UTF-8 glyphs; printable ASCII only otherwise.
  bool utf8 = true;
};

class TerminalScreen final : public TextScreen {
 public:
  // `fd` is the terminal; `width` its columns. The cursor counts from column 0.
  TerminalScreen(int fd, int width, TerminalStyle style = {});

  void PutGlyph(std::uint8_t code, TextAttribute attribute) override;
  void CarriageReturn() override;
  void LineFeed(TextAttribute attribute) override;
  void Backspace() override;
  void Beep() override;
  void Present() override;
  void Flush() override { Present(); }
  void DiscardTypedAhead() override;

 private:
  void UseAttribute(TextAttribute attribute);

  int fd_;
  int width_;
  TerminalStyle style_;
  int column_ = 0;
  // Nothing is known of the terminal's colours before the first sequence.
  bool attribute_sent_ = false;
  TextAttribute sent_attribute_ = 0;
  std::string pending_;
};

// The SGR sequence that sets a terminal's colours to `attribute`.
std::string SgrSequence(TextAttribute attribute);

}  // namespace glimrax
