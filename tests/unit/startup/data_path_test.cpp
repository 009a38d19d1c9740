#include "startup/data_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace glimrax {
namespace {

TEST(BuildDataPath, AppendsOneSeparatorWhenMissing) {
  EXPECT_EQ(BuildDataPath("data"), "data/");
  EXPECT_EQ(BuildDataPath("data/"), "data/");
  EXPECT_EQ(BuildDataPath("/srv/game"), "/srv/game/");
  EXPECT_EQ(BuildDataPath("/"), "/");
  EXPECT_EQ(BuildDataPath("a//"), "a//");
  EXPECT_EQ(BuildDataPath("C:"), "C:/");
}

TEST(BuildDataPath, RefusesAPathThatWouldMakeANameLongerThan79) {
  // 66 characters and "/" leave room for "ShipFile.dat" exactly.
  const std::string longest(66, 'd');
  ASSERT_EQ(BuildDataPath(longest), longest + "/");
  EXPECT_EQ(kMaxFileNameLength, 79u);
  EXPECT_EQ(BuildDataPath(longest + "d"), std::nullopt);
  EXPECT_EQ(BuildDataPath(longest + "/"), longest + "/");
  EXPECT_EQ(BuildDataPath(std::string(300, 'd')), std::nullopt);
}

}  // namespace
}  // namespace glimrax
