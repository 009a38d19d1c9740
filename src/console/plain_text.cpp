/*
 * Reads two environment variables afresh on each call and keeps nothing; either one alone is
 * enough for true.
 */
#include "console/plain_text.h"

#include <cstdlib>
#include <string_view>

namespace glimrax {

bool OperatorAsksForPlainText() {
  const char* const no_color = std::getenv("NO_COLOR");
  const char* const term = std::getenv("TERM");
  return (no_color != nullptr && *no_color != '\0') ||
         (term != nullptr && std::string_view(term) == "dumb");
}

}  // namespace glimrax
