// The text screen on a Windows console: the attribute byte goes to the
// console as it is (foreground in the low four bits, background in the high
// four, where the blink bit is the console's bright background), and the
// bytes go as they are, shown through the output code page 437 that the run
// sets. The codes below 32 and 127, which the console would act on or draw
// as the font likes, go as their glyphs in UTF-16.
#pragma once

#include <string>

#include "system/text_screen.h"

namespace glimrax {

class WindowsConsoleScreen final : public TextScreen {
 public:
  // `console` is the console's screen buffer (a HANDLE); `width` its columns.
  // Without `colours` (NO_COLOR) the console's own colours stay.
  WindowsConsoleScreen(void* console, int width, bool colours = true);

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
  void WriteBytes();

  void* console_;
  int width_;
  bool colours_;
  // The console wraps after the last column at once, as the screen does; the
  // count tells where a line feed must leave the cursor.
  int column_ = 0;
  bool attribute_set_ = false;
  TextAttribute set_attribute_ = 0;
  std::string pending_;
};

}  // namespace glimrax
