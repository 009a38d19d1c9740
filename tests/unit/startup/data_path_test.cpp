/*
 * Table-driven tests of how a data folder argument becomes the prefix that file names are appended
 * to. BuildDataPath ends the path with a separator of the given form, or yields nullopt when the
 * prefix leaves too little room for a file name; NameLength supplies the count, in that form's own
 * unit.
 */
#include "startup/data_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace glimrax {
namespace {

TEST(BuildDataPath, AppendsOneSeparatorWhenMissing) {
  const struct {
    // What ends a path depends on the form: Windows takes either slash, so "D:/game/data/" stays
    // as it is, while POSIX takes a backslash as an ordinary character and "data\" gains a "/".
    const char* argument;
    PathForm form;
    const char* path;
  } cases[] = {
      {"data", PathForm::kPosix, "data/"},
      {"data/", PathForm::kPosix, "data/"},
      {"/srv/game", PathForm::kPosix, "/srv/game/"},
      {"/", PathForm::kPosix, "/"},
      {"a//", PathForm::kPosix, "a//"},
      {"C:", PathForm::kPosix, "C:/"},
      {"data\\", PathForm::kPosix, "data\\/"},
      {"data", PathForm::kWindows, "data\\"},
      {"D:\\game\\data", PathForm::kWindows, "D:\\game\\data\\"},
      {"D:\\game\\data\\", PathForm::kWindows, "D:\\game\\data\\"},
      {"D:/game/data/", PathForm::kWindows, "D:/game/data/"},
      {"\\\\server\\share", PathForm::kWindows, "\\\\server\\share\\"},
      {"\\", PathForm::kWindows, "\\"},
      {"C:", PathForm::kWindows, "C:\\"},
      {"z:", PathForm::kWindows, "z:\\"},
      {"C:\\", PathForm::kWindows, "C:\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(BuildDataPath(c.argument, c.form), c.path);
  }
}

TEST(BuildDataPath, RefusesAPathThatWouldMakeANameLongerThan79) {
  // The 66 below rests on this limit: 79 less 12 for the file name and 1 for the separator.
  EXPECT_EQ(kMaxFileNameLength, 79u);
  // 66 characters and the separator leave room for "ShipFile.dat" exactly.
  const std::string longest(66, 'd');
  for (const auto& [form, separator] : {std::pair{PathForm::kPosix, std::string("/")},
                                        std::pair{PathForm::kWindows, std::string("\\")}}) {
    SCOPED_TRACE(separator);
    ASSERT_EQ(BuildDataPath(longest, form), longest + separator);
    EXPECT_EQ(BuildDataPath(longest + "d", form), std::nullopt);
    // The limit holds for the finished path: these 67 characters pass because no separator is
    // added.
    EXPECT_EQ(BuildDataPath(longest + separator, form), longest + separator);
    EXPECT_EQ(BuildDataPath(std::string(300, 'd'), form), std::nullopt);
  }
}

// Windows counts a name in UTF-16 units, POSIX in bytes: "é" is one unit
// and two bytes, a character beyond U+FFFF two units and four bytes.
TEST(BuildDataPath, CountsTheNameAsTheSystemOfItsFormDoes) {
  std::string accents;
  for (int i = 0; i < 66; ++i) accents += "\xC3\xA9";
  // 60 letters and three surrogate pairs make 66 units, but 60 + 3 * 4 = 72 bytes.
  const std::string faces =
      std::string(60, 'd') + "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80";
  const struct {
    std::string path;
    std::size_t windows_units;
    std::size_t posix_bytes;
  } cases[] = {
      {accents + "\\", 67, 133},
      {"data\\\xE2\x82\xAC\\", 7, 9},
      {faces + "\\", 67, 73},
      {faces + "d\\", 68, 74},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(NameLength(c.path, PathForm::kWindows), c.windows_units);
    EXPECT_EQ(NameLength(c.path, PathForm::kPosix), c.posix_bytes);
    // 67 with the separator leave room for "ShipFile.dat".
    EXPECT_EQ(BuildDataPath(c.path, PathForm::kWindows).has_value(), c.windows_units <= 67);
    // In this form the closing backslash is no separator, so a "/" adds one more byte; the rows,
    // at 9 bytes or from 73 up, stay clear of that edge.
    EXPECT_EQ(BuildDataPath(c.path, PathForm::kPosix).has_value(), c.posix_bytes <= 67);
  }
}

}  // namespace
}  // namespace glimrax
