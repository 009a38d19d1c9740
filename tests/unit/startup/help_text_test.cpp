// The help as a terminal shows it: every line fits 80 columns, whatever the
// tables of options and statuses it lists hold.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "startup/help_and_version.h"

namespace glimrax {
namespace {

TEST(HelpText, EveryLineFitsEightyColumns) {
  std::istringstream help(HelpText());
  for (std::string line; std::getline(help, line);) {
    EXPECT_LE(line.size(), 79U) << line;
  }
}

}  // namespace
}  // namespace glimrax
