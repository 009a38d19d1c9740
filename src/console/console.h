// The console: coloured text written line by line onto a text screen. The
// program never reads the keyboard and never moves the cursor except by
// writing. A keyboard break is acted on at the end of the next write.
#pragma once

#include <cstdint>
#include <string_view>

#include "system/event_flag.h"
#include "system/text_attribute.h"
#include "system/text_screen.h"

namespace glimrax {

class Console {
 public:
  // What the console does after it has shown a keyboard break: the run
  // driver's way of ending the run with the break's exit status.
  using BreakAction = void (*)();
  // What it does with a signal that ends the run, once its text is out.
  using EndingSignalAction = void (*)(int signal_number);

  // `break_requested` is set from outside (the keyboard break's handler) to
  // ask for a break; `on_break` is called once the break is on the screen.
  // Likewise `ending_signal` is set to a signal that ends the run (see
  // system/ending_events.h), and `on_ending_signal` is called with it once the
  // console's text is out; the console acts on it where it acts on a break.
  Console(TextScreen& screen, const EventFlag* break_requested, BreakAction on_break,
          const EventFlag* ending_signal = nullptr, EndingSignalAction on_ending_signal = nullptr);

  void SetTextColor(std::uint8_t color);
  void SetTextBackground(std::uint8_t color);

  // Writes the 8-bit character codes of `text` at the cursor; ends no line.
  void ConsoleWrite(std::string_view text);
  // Writes `number` in decimal, with a leading minus sign when negative.
  void ConsoleWrite(int number);
  void ConsoleWriteLine(std::string_view text);
  void ConsoleWriteLine(int number);
  // Writes every code of `text` as its glyph, the console's control codes
  // included, and ends the line: for text from the host files, such as a
  // player's name, which must never act on the screen.
  void ConsoleWriteLineOfGlyphs(std::string_view text);

  // Puts all text written so far on the screen; the run driver flushes the
  // console before the run ends.
  void Flush();

  // From now on a keyboard break, or a signal that ends the run, waits for
  // ActOnKeyboardBreak instead of ending the run at the end of the next
  // write: the pass acts on them only between players, so that no player is
  // left told and logged but not written back.
  void HoldKeyboardBreak();
  // Shows a keyboard break that was asked for, and ends the run; or ends it
  // by a signal that came, once the console's text is out. Also for a wait
  // in which nothing is written (the folder's lock).
  void ActOnKeyboardBreak();

 private:
  void Put(std::string_view text);
  void EndLine();
  void EndOfWrite();
  void ShowBreakAndEnd();

  TextScreen& screen_;
  const EventFlag* break_requested_;
  BreakAction on_break_;
  const EventFlag* ending_signal_;
  EndingSignalAction on_ending_signal_;
  bool break_held_ = false;
  // Light grey on black: a terminal cannot report the colours of the cell
  // under its cursor, which the console would otherwise start from.
  TextAttribute attribute_ = 0x07;
};

}  // namespace glimrax
