/*
 * Checks the two parsers that turn an argument's text into an optional number. ParseNumber takes
 * decimal or $-hex digits after optional spaces and one sign, within 32 bits; ParseProb narrows
 * such numbers to sixteen bits. Text that does not fit gives nullopt, not a clamped value.
 */
#include "startup/prob_argument.h"

#include <gtest/gtest.h>

#include <optional>

namespace glimrax {
namespace {

struct NumberCase {
  const char* text;
  std::optional<std::int32_t> number;
};

// Hex digits are a 32-bit pattern and the sign applies afterwards: $FFFFFFFF is -1, so -$FFFFFFFF
// is 1, and -$80000000 wraps to itself. Decimal digits must fit 2147483647 before the sign, so
// -2147483648 is refused though an int32 can hold it.
TEST(ParseNumber, AcceptsExactlyTheOperatorsNotation) {
  const NumberCase cases[] = {
      {"100", 100},
      {"$64", 100},
      {"007", 7},
      {"-0", 0},
      {"+5", 5},
      {"-12", -12},
      {"   42", 42},
      {"$ff", 255},
      {"$Ff", 255},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"-$FFFFFFFF", 1},
      {"$7FFFFFFF", 2147483647},
      {"$80000000", -2147483647 - 1},
      {"-$80000000", -2147483647 - 1},
      {"$000000001", 1},  // leading zeros are not significant digits
      {"2147483647", 2147483647},
      {"0002147483647", 2147483647},
      {"-2147483647", -2147483647},
      {"2147483648", std::nullopt},  // needs 32 bits
      {"-2147483648", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"$100000000", std::nullopt},  // nine significant hex digits
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"-$", std::nullopt},
      {"12x", std::nullopt},
      {"x1", std::nullopt},
      {"1.5", std::nullopt},
      {"12 ", std::nullopt},
      {"\t12", std::nullopt},
      {"+-1", std::nullopt},
      {"$-1", std::nullopt},
      {"$G", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(ParseNumber(c.text), c.number) << '"' << c.text << '"';
  }
}

TEST(ParseProb, RefusesNumbersOutsideSixteenBits) {
  EXPECT_EQ(ParseProb("32767"), std::int16_t{32767});
  EXPECT_EQ(ParseProb("-32768"), std::int16_t{-32768});
  EXPECT_EQ(ParseProb("$7FFF"), std::int16_t{32767});
  EXPECT_EQ(ParseProb("32768"), std::nullopt);
  EXPECT_EQ(ParseProb("-32769"), std::nullopt);
  EXPECT_EQ(ParseProb("40000"), std::nullopt);
  // The pattern is read at 32 bits, giving 32768 and not -32768; $FFFFFFFF is already -1 at that
  // width, so it fits.
  EXPECT_EQ(ParseProb("$8000"), std::nullopt);
  EXPECT_EQ(ParseProb("$FFFFFFFF"), std::int16_t{-1});
}

}  // namespace
}  // namespace glimrax
