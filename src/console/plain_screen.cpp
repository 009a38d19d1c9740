#include "console/plain_screen.h"

#include "console/code_page_437.h"
#include "console/write_all.h"

namespace glimrax {
namespace {

// Text is held back up to this much, like a buffered stream's page.
constexpr std::size_t kHeldBytes = 4096;

}  // namespace

PlainScreen::PlainScreen(int fd) : fd_(fd) {}

void PlainScreen::PutGlyph(std::uint8_t code, TextAttribute /*attribute*/) {
  pending_ += GlyphUtf8(code);
}

void PlainScreen::LineFeed(TextAttribute /*attribute*/) { pending_ += '\n'; }

void PlainScreen::Present() {
  if (pending_.size() >= kHeldBytes) Flush();
}

void PlainScreen::Flush() {
  WriteAll(fd_, pending_);
  pending_.clear();
}

}  // namespace glimrax
