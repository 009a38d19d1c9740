/*
 * Turns console text into calls on a text screen. Put carries out four control codes and hands
 * other bytes on as glyphs in the colours held in attribute_. Every public write ends in
 * EndOfWrite, which presents the text and then, unless breaks are held, looks for a pending break
 * or ending signal.
 */
#include "console/console.h"

#include <string>

namespace glimrax {
namespace {

constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;

}  // namespace

Console::Console(TextScreen& screen, const EventFlag* break_requested, BreakAction on_break,
                 const EventFlag* ending_signal, EndingSignalAction on_ending_signal)
    : screen_(screen),
      break_requested_(break_requested),
      on_break_(on_break),
      ending_signal_(ending_signal),
      on_ending_signal_(on_ending_signal) {}

void Console::SetTextColor(std::uint8_t color) { attribute_ = WithTextColor(attribute_, color); }

void Console::SetTextBackground(std::uint8_t color) {
  attribute_ = WithTextBackground(attribute_, color);
}

void Console::Put(std::string_view text) {
  for (const char character : text) {
    // Where char is signed, byte 0xE9 would be -23; the cast makes it 233.
    const auto code = static_cast<std::uint8_t>(character);
    switch (code) {
      case kCarriageReturn:
        screen_.CarriageReturn();
        break;
      case kLineFeed:
        screen_.LineFeed(attribute_);
        break;
      case kBell:
        screen_.Beep();
        break;
      case kBackspace:
        screen_.Backspace();
        break;
      default:
        screen_.PutGlyph(code, attribute_);
    }
  }
}

void Console::EndLine() { Put("\r\n"); }

void Console::EndOfWrite() {
  // Presented first, because the check that follows may end the run.
  screen_.Present();
  if (!break_held_) ActOnKeyboardBreak();
}

void Console::HoldKeyboardBreak() { break_held_ = true; }

void Console::ActOnKeyboardBreak() {
  if (*break_requested_ != 0) ShowBreakAndEnd();
  if (ending_signal_ == nullptr || on_ending_signal_ == nullptr) return;
  // Copied once, so the number tested is the number passed on, even if another signal changes the
  // flag in between.
  if (const int signal_number = *ending_signal_; signal_number != 0) {
    screen_.Flush();
    on_ending_signal_(signal_number);
  }
}

void Console::ShowBreakAndEnd() {
  screen_.DiscardTypedAhead();
  // Put and EndLine rather than ConsoleWriteLine, whose EndOfWrite would find the flag still set
  // and come back here without end.
  Put("^C");
  EndLine();
  screen_.Flush();
  on_break_();
}

void Console::Flush() { screen_.Flush(); }

void Console::ConsoleWrite(std::string_view text) {
  Put(text);
  EndOfWrite();
}

void Console::ConsoleWrite(int number) { ConsoleWrite(std::to_string(number)); }

void Console::ConsoleWriteLine(std::string_view text) {
  Put(text);
  EndLine();
  EndOfWrite();
}

void Console::ConsoleWriteLine(int number) { ConsoleWriteLine(std::to_string(number)); }

void Console::ConsoleWriteLineOfGlyphs(std::string_view text) {
  for (const char character : text)
    screen_.PutGlyph(static_cast<std::uint8_t>(character), attribute_);
  EndLine();
  EndOfWrite();
}

}  // namespace glimrax
