/*
 * Walks a terminal's bytes from front to back and aborts at the first sequence outside the
 * permitted set. The byte at the current position picks the step: an escape sequence, a single
 * control or a UTF-8 glyph. The two skip helpers return the position just after what they checked,
 * so the walk moves on each time. The totals are compared only once every byte has been accepted.
 */
#include "terminal_output_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "require.h"

namespace {

constexpr char kEscape = '\x1b';

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Steps over one UTF-8 glyph at `at` (code page 437 needs at most three
// bytes) and checks that it is not a control.
std::size_t SkipGlyph(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  std::size_t length = 0;
  char32_t code_point = 0;
  if (lead < 0x80) {
    length = 1;
    code_point = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code_point = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code_point = lead & 0x0Fu;
  } else {
    // Ends here for a continuation byte with no lead before it, and for leads from 0xF0 up.
    std::abort();
  }
  Require(at + length <= bytes.size());
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[at + i]);
    Require(IsContinuation(next));
    // Each continuation byte adds six bits: E2 96 88 goes from 0x2 to 0x96 to 0x2588.
    code_point = (code_point << 6) | (next & 0x3Fu);
  }
  // A raw line feed has no case of its own in the walk and is refused here, as is a C1 control
  // written in two bytes, such as C2 9B.
  Require(code_point >= 0x20 && code_point != 0x7F && !(code_point >= 0x80 && code_point < 0xA0));
  // C1 81, for example, decodes to 0x41, which fits in one byte.
  Require(length == 1 || code_point >= (length == 2 ? 0x80u : 0x800u));  // no overlong forms
  return at + length;
}

// Steps over ESC D or one SGR sequence, ESC [ digits and ";" m.
std::size_t SkipEscape(std::string_view bytes, std::size_t at) {
  Require(at + 1 < bytes.size());
  if (bytes[at + 1] == 'D') return at + 2;
  Require(bytes[at + 1] == '[');
  std::size_t end = at + 2;
  while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
    ++end;
  // The digits may be missing, so ESC [ m passes, but a sequence cut off before its "m" does not.
  Require(end < bytes.size() && bytes[end] == 'm');
  return end + 1;
}

}  // namespace

void RequireOnlyConsoleControls(std::string_view terminal, std::string_view codes,
                                std::size_t glyphs) {
  std::size_t bells = 0;
  std::size_t backspaces = 0;
  std::size_t glyphs_seen = 0;
  std::size_t at = 0;
  while (at < terminal.size()) {
    switch (terminal[at]) {
      case kEscape:
        at = SkipEscape(terminal, at);
        break;
      case '\r':
        ++at;
        break;
      case '\a':
        ++bells;
        ++at;
        break;
      case '\b':
        ++backspaces;
        ++at;
        break;
      default:
        at = SkipGlyph(terminal, at);
        ++glyphs_seen;
    }
  }
  Require(glyphs_seen == glyphs);
  Require(bells <= static_cast<std::size_t>(std::count(codes.begin(), codes.end(), '\a')));
  Require(backspaces <= static_cast<std::size_t>(std::count(codes.begin(), codes.end(), '\b')));
}
