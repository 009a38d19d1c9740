/*
 * Runs BuildDataPath on folder arguments in both path forms and compares the result: a path ready
 * for a file name, or nullopt. The table settles when a separator is added. The second test
 * settles the length limit, which counts the separator and a 12-character file name.
 */
#include "startup/data_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace glimrax {
namespace {

// An ending separator stays as it stands, even doubled. kWindows takes either slash as one; under
// kPosix a backslash is an ordinary character, so a "/" still follows it.
TEST(BuildDataPath, AppendsOneSeparatorWhenMissing) {
  const struct {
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
  EXPECT_EQ(kMaxFileNameLength, 79u);
  // 66 characters and the separator leave room for "ShipFile.dat" exactly.
  const std::string longest(66, 'd');
  for (const auto& [form, separator] : {std::pair{PathForm::kPosix, std::string("/")},
                                        std::pair{PathForm::kWindows, std::string("\\")}}) {
    SCOPED_TRACE(separator);
    ASSERT_EQ(BuildDataPath(longest, form), longest + separator);
    // 67 + 1 + 12 makes 80, one too many.
    EXPECT_EQ(BuildDataPath(longest + "d", form), std::nullopt);
    // Here the 67 characters already include the separator, so none is added and the name still
    // comes to 79.
    EXPECT_EQ(BuildDataPath(longest + separator, form), longest + separator);
    EXPECT_EQ(BuildDataPath(std::string(300, 'd'), form), std::nullopt);
  }
}

}  // namespace
}  // namespace glimrax
