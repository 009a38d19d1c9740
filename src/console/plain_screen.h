// The text screen when there is no terminal (cron, a pipe, a new session):
// plain UTF-8 glyphs and newlines on a stream, with no control sequence at
// all. Carriage returns, beeps and backspaces leave no trace. The text goes
// out a page at a time, when the console is flushed, and when memory runs
// out.
#pragma once

#include "console/held_text.h"
#include "system/text_screen.h"

namespace glimrax {

class PlainScreen final : public TextScreen {
 public:
  explicit PlainScreen(int fd);

  void PutGlyph(std::uint8_t code, TextAttribute attribute) override;
  void CarriageReturn() override {}
  void LineFeed(TextAttribute attribute) override;
  void Backspace() override {}
  void Beep() override {}
  void Present() override;
  void Flush() override;
  void DiscardTypedAhead() override {}

  // The text that a run out of memory writes out before it ends.
  void KeepForSuddenEnd() { held_.KeepForSuddenEnd(); }

 private:
  HeldText held_;
};

}  // namespace glimrax
