#include "console/plain_screen.h"

#include "console/code_page_437.h"

namespace glimrax {
namespace {

// Text is held back up to this much, like a buffered stream's page.
constexpr std::size_t kHeldBytes = 4096;

}  // namespace

PlainScreen::PlainScreen(int fd) : held_(fd) {}

void PlainScreen::PutGlyph(std::uint8_t code, TextAttribute /*attribute*/) {
  held_.Add(GlyphUtf8(code));
}

void PlainScreen::LineFeed(TextAttribute /*attribute*/) { held_.Add("\n"); }

void PlainScreen::Present() {
  if (held_.size() >= kHeldBytes) Flush();
}

void PlainScreen::Flush() { held_.WriteOut(); }

}  // namespace glimrax
