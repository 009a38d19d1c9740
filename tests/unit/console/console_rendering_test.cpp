// The two renderings of the console, read back from the bytes they send.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "console/code_page_437.h"
#include "console/console.h"
#include "console/plain_screen.h"
#include "console/terminal_screen.h"

namespace glimrax {
namespace {

// A file in memory standing in for the terminal or standard error.
class CapturedOutput {
 public:
  CapturedOutput() : fd_(::memfd_create("console", 0)) {}
  ~CapturedOutput() { ::close(fd_); }
  int fd() const { return fd_; }
  std::string Bytes() const {
    std::string bytes(static_cast<std::size_t>(::lseek(fd_, 0, SEEK_END)), '\0');
    ::pread(fd_, bytes.data(), bytes.size(), 0);
    return bytes;
  }

 private:
  int fd_;
};

const EventFlag kNoBreak{0};

template <typename Screen>
struct RenderedConsole {
  explicit RenderedConsole(int width = 80) : screen(MakeScreen(width)) {}
  Screen MakeScreen(int width) {
    if constexpr (std::is_same_v<Screen, TerminalScreen>) {
      return TerminalScreen(output.fd(), width);
    } else {
      return PlainScreen(output.fd());
    }
  }
  CapturedOutput output;
  Screen screen;
  Console console{screen, &kNoBreak, [] {}};
};

const std::string kBlueOnBlack = "\x1b[0;34;40m";
const std::string kIndex =
    "\x1b"
    "D";

TEST(TerminalScreen, SendsColoursInSgrOrderOnlyWhenTheyChange) {
  RenderedConsole<TerminalScreen> t;
  t.console.SetTextBackground(0);
  t.console.SetTextColor(1);
  t.console.ConsoleWrite("ab");
  t.console.SetTextColor(12);
  t.console.ConsoleWrite("c");
  t.console.SetTextColor(143);
  t.console.SetTextBackground(1);
  t.console.ConsoleWrite("d");
  t.console.SetTextColor(6);
  t.console.SetTextBackground(3);
  t.console.ConsoleWrite("e");
  EXPECT_EQ(t.output.Bytes(),
            kBlueOnBlack + "ab" + "\x1b[0;91;40mc" + "\x1b[0;5;97;44md" + "\x1b[0;33;46me");
}

TEST(TerminalScreen, WrapsAtOnceAfterTheLastColumn) {
  RenderedConsole<TerminalScreen> t(10);
  t.console.SetTextBackground(0);
  t.console.SetTextColor(1);
  t.console.ConsoleWriteLine("0123456789");
  t.console.ConsoleWrite("0123456789AB");
  EXPECT_EQ(t.output.Bytes(), kBlueOnBlack + "0123456789\r" + kIndex + "\r" + kIndex +
                                  "0123456789\r" + kIndex + "AB");
}

TEST(TerminalScreen, LineFeedKeepsTheColumnAndBackspaceStopsAtColumnZero) {
  RenderedConsole<TerminalScreen> t(10);
  t.console.SetTextBackground(0);
  t.console.SetTextColor(1);
  t.console.ConsoleWrite("\b\bab\ncd\b\b\bx\a");
  // The lone line feed keeps the column, so the wrap comes after 8 more glyphs.
  t.console.ConsoleWrite("\r0123456789");
  EXPECT_EQ(t.output.Bytes(),
            kBlueOnBlack + "ab" + kIndex + "cd\b\b\b" + "x\a\r0123456789\r" + kIndex);
}

TEST(TerminalScreen, ScrollsInTheCurrentBackground) {
  RenderedConsole<TerminalScreen> t;
  t.console.SetTextBackground(0);
  t.console.SetTextColor(1);
  t.console.ConsoleWrite("x");
  t.console.SetTextBackground(4);
  t.console.ConsoleWriteLine("");
  EXPECT_EQ(t.output.Bytes(), kBlueOnBlack + "x\r\x1b[0;34;41m" + kIndex);
}

// Code page 437's glyphs of the codes 0 to 255 but 7, 8, 10 and 13, eight
// codes a line, in UTF-8.
constexpr char kGlyphsOfTheOtherCodes[] =
    " \u263A\u263B\u2665\u2666\u2663\u2660"
    "\u25CB\u2642\u2640\u266B\u263C"
    "\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8"
    "\u2191\u2193\u2192\u2190\u221F\u2194\u25B2\u25BC"
    " !\"#$%&'"
    "()*+,-./"
    "01234567"
    "89:;<=>?"
    "@ABCDEFG"
    "HIJKLMNO"
    "PQRSTUVW"
    "XYZ[\\]^_"
    "`abcdefg"
    "hijklmno"
    "pqrstuvw"
    "xyz{|}~\u2302"
    "\u00C7\u00FC\u00E9\u00E2\u00E4\u00E0\u00E5\u00E7"
    "\u00EA\u00EB\u00E8\u00EF\u00EE\u00EC\u00C4\u00C5"
    "\u00C9\u00E6\u00C6\u00F4\u00F6\u00F2\u00FB\u00F9"
    "\u00FF\u00D6\u00DC\u00A2\u00A3\u00A5\u20A7\u0192"
    "\u00E1\u00ED\u00F3\u00FA\u00F1\u00D1\u00AA\u00BA"
    "\u00BF\u2310\u00AC\u00BD\u00BC\u00A1\u00AB\u00BB"
    "\u2591\u2592\u2593\u2502\u2524\u2561\u2562\u2556"
    "\u2555\u2563\u2551\u2557\u255D\u255C\u255B\u2510"
    "\u2514\u2534\u252C\u251C\u2500\u253C\u255E\u255F"
    "\u255A\u2554\u2569\u2566\u2560\u2550\u256C\u2567"
    "\u2568\u2564\u2565\u2559\u2558\u2552\u2553\u256B"
    "\u256A\u2518\u250C\u2588\u2584\u258C\u2590\u2580"
    "\u03B1\u00DF\u0393\u03C0\u03A3\u03C3\u00B5\u03C4"
    "\u03A6\u0398\u03A9\u03B4\u221E\u03C6\u03B5\u2229"
    "\u2261\u00B1\u2265\u2264\u2320\u2321\u00F7\u2248"
    "\u00B0\u2219\u00B7\u221A\u207F\u00B2\u25A0\u00A0";

TEST(TerminalScreen, ShowsEveryOtherCodeAsItsGlyphNeverAsAControl) {
  RenderedConsole<TerminalScreen> t;
  t.console.SetTextColor(7);
  std::string all;
  for (int code = 0; code < 256; ++code) {
    if (code == 7 || code == 8 || code == 10 || code == 13) continue;
    all += static_cast<char>(code);
  }
  const std::string expected = std::string("\x1b[0;37;40m") + kGlyphsOfTheOtherCodes;
  t.console.ConsoleWrite(all);
  const std::string sent = t.output.Bytes();
  // The glyphs wrap at 80 columns; take the wraps out to compare the glyphs.
  std::string glyphs;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (sent.compare(i, 3, "\r" + kIndex) == 0) {
      i += 2;
      continue;
    }
    glyphs += sent[i];
  }
  EXPECT_EQ(glyphs, expected);
  for (std::size_t i = kBlueOnBlack.size(); i < glyphs.size(); ++i) {
    const auto byte = static_cast<unsigned char>(glyphs[i]);
    ASSERT_TRUE(byte >= 0x20 && byte != 0x7F) << "control byte " << int{byte} << " at " << i;
  }
  EXPECT_EQ(GlyphUtf8(0x00), " ");
  EXPECT_EQ(GlyphUtf8(0x1B), "\u2190");
  EXPECT_EQ(GlyphUtf8(0x09), "\u25CB");
  EXPECT_EQ(GlyphUtf8(0x7F), "\u2302");
  EXPECT_EQ(GlyphUtf8(0x80), "\u00C7");
  EXPECT_EQ(GlyphUtf8(0xB0), "\u2591");
  EXPECT_EQ(GlyphUtf8(0xFF), "\u00A0");
}

// NO_COLOR or TERM=dumb: the same text, wrapped by the console, with no
// sequence at all.
TEST(TerminalScreen, WithoutSequencesSendsNoEscapeAndWrapsWithLineEnds) {
  CapturedOutput output;
  TerminalScreen screen(output.fd(), 10, TerminalStyle{false, true});
  Console console(screen, &kNoBreak, [] {});
  console.SetTextColor(143);
  console.SetTextBackground(4);
  console.ConsoleWriteLine("0123456789AB");
  console.ConsoleWriteLineOfGlyphs("\x1b[31m");
  console.ConsoleWrite("x\a\by");
  EXPECT_EQ(output.Bytes(), "0123456789\r\nAB\r\n\u2190[31m\r\nx\a\by");
}

// A terminal whose locale is not UTF-8 gets printable ASCII only: a byte
// from 0x80 up would be a character of its own set, or (0x9B, CSI) a
// control on a terminal that takes 8-bit controls.
TEST(TerminalScreen, InAnAsciiLocaleSendsNoByteFrom0x80Up) {
  CapturedOutput output;
  TerminalScreen screen(output.fd(), 300, TerminalStyle{false, false});
  Console console(screen, &kNoBreak, [] {});
  std::string all;
  for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
  console.ConsoleWriteLineOfGlyphs(all);
  const std::string sent = output.Bytes();
  ASSERT_EQ(sent.size(), 258u);
  EXPECT_EQ(sent.substr(0x20, 0x5F), all.substr(0x20, 0x5F));
  EXPECT_EQ(sent[0], ' ');
  for (const int code : {0x01, 0x07, 0x0A, 0x0D, 0x1B, 0x7F, 0x80, 0x9B, 0xBE, 0xFF}) {
    EXPECT_EQ(sent[static_cast<std::size_t>(code)], '?') << code;
  }
  for (const char byte : sent.substr(0, 256)) {
    EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << int{byte};
  }
  EXPECT_EQ(sent.substr(256), "\r\n");
}

TEST(PlainScreen, WritesGlyphsAndNewlinesOnly) {
  RenderedConsole<PlainScreen> p;
  p.console.SetTextColor(143);
  p.console.ConsoleWriteLine("Player #7 (\x1b[31m\x01\x81)");
  p.console.ConsoleWrite("a\a\bb\rc\n");
  p.console.ConsoleWriteLine(-42);
  p.console.Flush();
  EXPECT_EQ(p.output.Bytes(), "Player #7 (\u2190[31m\u263A\u00FC)\nabc\n-42\n");
}

TEST(PlainScreen, ShowsEveryCodeOfTextFromTheFilesAsItsGlyph) {
  RenderedConsole<PlainScreen> p;
  p.console.ConsoleWriteLineOfGlyphs("a\r\n\a\b\x1b\x1a\x7f\xbe");
  p.console.ConsoleWriteLine("b\r\n");
  p.console.Flush();
  EXPECT_EQ(p.output.Bytes(), "a\u266A\u25D9\u2022\u25D8\u2190\u2192\u2302\u255B\nb\n\n");
}

// Each write to a file or pipe is a system call, and a run writes a line per
// failure: the text goes out a page at a time, and all of it at a flush.
TEST(PlainScreen, HoldsTextBackUntilAPageIsFullOrTheConsoleIsFlushed) {
  RenderedConsole<PlainScreen> p;
  const std::string line(99, 'x');
  int lines = 0;
  while (p.output.Bytes().empty()) {
    p.console.ConsoleWriteLine(line);
    ++lines;
  }
  EXPECT_EQ(lines, 41);
  EXPECT_EQ(p.output.Bytes().size(), 4100u);
  p.console.ConsoleWrite("tail");
  EXPECT_EQ(p.output.Bytes().size(), 4100u);
  p.console.Flush();
  EXPECT_EQ(p.output.Bytes().size(), 4104u);
  TerminalScreen terminal(p.output.fd(), 80);
  Console on_terminal(terminal, &kNoBreak, [] {});
  on_terminal.ConsoleWrite("at once");
  EXPECT_EQ(p.output.Bytes().size(), 4104u + SgrSequence(0x07).size() + 7);
}

TEST(Console, ActsOnAKeyboardBreakAtTheEndOfTheNextWrite) {
  CapturedOutput output;
  PlainScreen screen(output.fd());
  EventFlag requested{0};
  static int breaks;
  breaks = 0;
  Console console(screen, &requested, [] { ++breaks; });
  console.ConsoleWrite("one");
  EXPECT_EQ(breaks, 0);
  requested = 1;
  console.ConsoleWriteLine("two");
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(output.Bytes(), "onetwo\n^C\n");
}

// A signal that ends the run is held like the break: acted on at the end of
// a write, or only where the holder acts, with all held text out first and
// no "^C".
TEST(Console, ActsOnAnEndingSignalWhereItActsOnABreakWithItsTextOut) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "not held");
    CapturedOutput output;
    PlainScreen screen(output.fd());
    const EventFlag no_break{0};
    EventFlag ending_signal{0};
    static int ended_by;
    static std::string out_at_the_end;
    static CapturedOutput* captured;
    ended_by = 0;
    captured = &output;
    Console console(
        screen, &no_break, [] {}, &ending_signal,
        [](int signal_number) {
          ended_by = signal_number;
          out_at_the_end = captured->Bytes();
        });
    if (held) console.HoldKeyboardBreak();
    console.ConsoleWrite("one");
    ending_signal = SIGTERM;
    console.ConsoleWriteLine("two");
    EXPECT_EQ(ended_by, held ? 0 : SIGTERM);
    console.ActOnKeyboardBreak();
    EXPECT_EQ(ended_by, SIGTERM);
    EXPECT_EQ(out_at_the_end, "onetwo\n");
  }
}

}  // namespace
}  // namespace glimrax
