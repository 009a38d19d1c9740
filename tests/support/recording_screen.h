// A text screen that keeps what the console sent it: the character codes as
// written (line ends as CR LF) and the attribute of each glyph.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "system/text_screen.h"

namespace glimrax::testing {

class RecordingScreen final : public TextScreen {
 public:
  void PutGlyph(std::uint8_t code, TextAttribute attribute) override {
    text += static_cast<char>(code);
    glyph_attributes.push_back(attribute);
  }
  void CarriageReturn() override { text += '\r'; }
  void LineFeed(TextAttribute /*attribute*/) override { text += '\n'; }
  void Backspace() override { text += '\b'; }
  void Beep() override { text += '\a'; }
  void Present() override { ++presents; }
  void Flush() override { ++flushes; }
  void DiscardTypedAhead() override { ++discards; }

  std::string text;
  std::vector<TextAttribute> glyph_attributes;
  int presents = 0;
  int flushes = 0;
  int discards = 0;
};

// A console on a RecordingScreen whose keyboard break a test can request.
struct RecordedConsole {
  RecordingScreen screen;
  EventFlag break_requested{0};
  Console console{screen, &break_requested, [] {}};
};

}  // namespace glimrax::testing
