#include "console/plain_screen.h"

#include "console/code_page_437.h"
#include "console/write_all.h"

namespace glimrax {

PlainScreen::PlainScreen(int fd) : fd_(fd) {}

void PlainScreen::PutGlyph(std::uint8_t code, TextAttribute /*attribute*/) {
  pending_ += GlyphUtf8(code);
}

void PlainScreen::LineFeed(TextAttribute /*attribute*/) { pending_ += '\n'; }

void PlainScreen::Present() {
  WriteAll(fd_, pending_);
  pending_.clear();
}

}  // namespace glimrax
