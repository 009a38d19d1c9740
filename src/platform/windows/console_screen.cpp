/*
 * Draws text on a Windows console by gathering bytes in one string and writing them in batches. An
 * attribute change, a wide-character glyph and a cursor move go to the console directly, so the
 * gathered bytes are written before each of them to keep the output in order. The column is
 * counted here because gathered bytes have not yet moved the console's cursor.
 */
#include "platform/windows/console_screen.h"

#include <windows.h>

#include <string>

#include "console/code_page_437.h"
#include "platform/windows/utf16.h"
#include "system/console_device.h"

namespace glimrax {
namespace {

bool ActsOnTheConsole(std::uint8_t code) { return code < 0x20 || code == 0x7F; }

}  // namespace

WindowsConsoleScreen::WindowsConsoleScreen(void* console, int width, bool colours)
    : console_(console), width_(width > 0 ? width : 80), colours_(colours) {}

void WindowsConsoleScreen::WriteBytes() {
  std::string_view bytes = pending_;
  while (!bytes.empty()) {
    DWORD put = 0;
    if (::WriteConsoleA(console_, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) ==
            0 ||
        put == 0) {
      break;  // a console that is gone must never stop a run
    }
    bytes.remove_prefix(put);
  }
  // Bytes left by a failed write are dropped too, so they cannot pile up.
  pending_.clear();
}

void WindowsConsoleScreen::UseAttribute(TextAttribute attribute) {
  if (!colours_ || (attribute_set_ && set_attribute_ == attribute)) return;
  // Gathered bytes take the attribute in force when they are written, so they go out before it
  // changes.
  WriteBytes();
  ::SetConsoleTextAttribute(console_, attribute);
  set_attribute_ = attribute;
  attribute_set_ = true;
}

void WindowsConsoleScreen::PutGlyph(std::uint8_t code, TextAttribute attribute) {
  UseAttribute(attribute);
  if (ActsOnTheConsole(code)) {
    WriteBytes();
    const std::wstring glyph = WideFromUtf8(GlyphUtf8(code));
    DWORD put = 0;
    ::WriteConsoleW(console_, glyph.data(), static_cast<DWORD>(glyph.size()), &put, nullptr);
  } else {
    pending_ += static_cast<char>(code);
  }
  // At width 80, a glyph put at column 79 makes the count 80, which wraps to 0.
  if (++column_ == width_) column_ = 0;
}

void WindowsConsoleScreen::CarriageReturn() {
  pending_ += '\r';
  column_ = 0;
}

void WindowsConsoleScreen::LineFeed(TextAttribute attribute) {
  UseAttribute(attribute);  // a scroll fills the new row with this background
  pending_ += '\n';
  // At column 0 the console's own return is already right, so the line feed can stay pending.
  if (column_ == 0) return;
  // The console's line feed also returns to the first column.
  WriteBytes();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(console_, &info) != 0) {
    info.dwCursorPosition.X = static_cast<SHORT>(column_);
    ::SetConsoleCursorPosition(console_, info.dwCursorPosition);
  }
}

void WindowsConsoleScreen::Backspace() {
  if (column_ == 0) return;
  pending_ += '\b';
  --column_;
}

void WindowsConsoleScreen::Beep() { pending_ += '\a'; }

void WindowsConsoleScreen::Present() { WriteBytes(); }

void WindowsConsoleScreen::DiscardTypedAhead() { DiscardKeysTypedAhead(); }

}  // namespace glimrax
