#include "console/terminal_screen.h"

#include <array>

#include "console/code_page_437.h"
#include "system/console_device.h"
#include "system/ending_events.h"
#include "system/standard_streams.h"

namespace glimrax {
namespace {

// SGR numbers its eight colours with red and blue swapped against the PC.
constexpr std::array<int, 8> kSgrColorIndex = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr char kIndex[] =
    "\x1b"
    "D";  // one row down, same column

}  // namespace

std::string SgrSequence(TextAttribute attribute) {
  const int foreground = Foreground(attribute);
  const int foreground_sgr =
      (foreground < 8 ? 30 : 90) + kSgrColorIndex[static_cast<std::size_t>(foreground & 7)];
  const int background_sgr = 40 + kSgrColorIndex[Background(attribute)];
  std::string sequence = "\x1b[0;";
  if (Blinks(attribute)) sequence += "5;";
  sequence += std::to_string(foreground_sgr) + ";" + std::to_string(background_sgr) + "m";
  return sequence;
}

TerminalScreen::TerminalScreen(int fd, int width, TerminalStyle style)
    : fd_(fd), width_(width > 0 ? width : 80), style_(style) {}

void TerminalScreen::UseAttribute(TextAttribute attribute) {
  if (!style_.sequences || (attribute_sent_ && sent_attribute_ == attribute)) return;
  pending_ += SgrSequence(attribute);
  sent_attribute_ = attribute;
  attribute_sent_ = true;
}

void TerminalScreen::PutGlyph(std::uint8_t code, TextAttribute attribute) {
  UseAttribute(attribute);
  pending_ += style_.utf8 ? GlyphUtf8(code) : GlyphAscii(code);
  if (++column_ == width_) {
    pending_ += '\r';
    pending_ += style_.sequences ? kIndex : "\n";
    column_ = 0;
  }
}

void TerminalScreen::CarriageReturn() {
  pending_ += '\r';
  column_ = 0;
}

void TerminalScreen::LineFeed(TextAttribute attribute) {
  UseAttribute(attribute);  // a scroll fills the new row with this background
  pending_ += style_.sequences ? kIndex : "\n";
}

void TerminalScreen::Backspace() {
  if (column_ == 0) return;
  pending_ += '\b';
  --column_;
}

void TerminalScreen::Beep() { pending_ += '\a'; }

void TerminalScreen::Present() {
  // A terminal whose output is stopped (Ctrl-S) holds a write off for as
  // long as it stays stopped, but not the end of a run that a signal ends.
  WriteAll(fd_, pending_, EndingEventFlag());
  pending_.clear();
}

void TerminalScreen::DiscardTypedAhead() { DiscardKeysTypedAhead(); }

}  // namespace glimrax
