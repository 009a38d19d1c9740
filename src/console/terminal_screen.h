// The text screen on a terminal: glyphs in UTF-8, colours as SGR sequences.
// The screen keeps its own count of the cursor column, because a terminal
// holds back the wrap after the last column until the next glyph, and the
// console must wrap at once.
#pragma once

#include <string>

#include "console/text_screen.h"

namespace glimrax {

class TerminalScreen final : public TextScreen {
 public:
  // `fd` is the terminal; `width` its columns. The cursor counts from column 0.
  TerminalScreen(int fd, int width);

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
  int column_ = 0;
  // Nothing is known of the terminal's colours before the first sequence.
  bool attribute_sent_ = false;
  TextAttribute sent_attribute_ = 0;
  std::string pending_;
};

// The SGR sequence that sets a terminal's colours to `attribute`.
std::string SgrSequence(TextAttribute attribute);

}  // namespace glimrax
