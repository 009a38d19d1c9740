/*
 * Reads the odds in two stages: ParseNumber strips spaces and one sign, hands the digits to the
 * decimal or hexadecimal parser and applies the sign, then ParseProb narrows the result to 16
 * bits. Refusal at any stage is an empty optional, never a substitute number.
 */
#include "startup/prob_argument.h"

#include <limits>

namespace glimrax {
namespace {

constexpr std::uint64_t kDecimalLimit = std::uint64_t{1} << 31;
constexpr int kMaxHexDigits = 8;

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::int64_t> ParseDecimal(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after each digit keeps the 64-bit sum from overflowing, however long the text.
    // 2147483647 passes and 2147483648 is refused, even after a "-".
    if (magnitude >= kDecimalLimit) return std::nullopt;
  }
  return static_cast<std::int64_t>(magnitude);
}

std::optional<std::int64_t> ParseHex(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t bits = 0;
  int significant = 0;
  for (const char c : digits) {
    const int value = HexDigitValue(c);
    if (value < 0) return std::nullopt;
    // Leading zeros do not count, so "$0000000064" has two significant digits and reads as 100.
    if (significant > 0 || value != 0) ++significant;
    if (significant > kMaxHexDigits) return std::nullopt;
    bits = (bits << 4) | static_cast<std::uint32_t>(value);
  }
  // The top bit becomes the sign: "$FFFFFFFF" is -1, and "-$FFFFFFFF" therefore ends as 1.
  return static_cast<std::int64_t>(static_cast<std::int32_t>(bits));
}

}  // namespace

std::optional<std::int32_t> ParseNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::optional<std::int64_t> value;
  if (!text.empty() && text.front() == '$') {
    value = ParseHex(text.substr(1));
  } else {
    value = ParseDecimal(text);
  }
  if (!value) return std::nullopt;
  // The sign works in 32 bits: "-$80000000" stays -2^31.
  const auto bits = static_cast<std::uint32_t>(*value);
  return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

std::optional<std::int16_t> ParseProb(std::string_view text) {
  const std::optional<std::int32_t> number = ParseNumber(text);
  // Out of range is refused, not wrapped: 70000 would otherwise turn into 4464. Negative values
  // down to -32768 pass, so a caller that needs odds from 0 up must check the sign itself.
  if (!number || *number < std::numeric_limits<std::int16_t>::min() ||
      *number > std::numeric_limits<std::int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(*number);
}

}  // namespace glimrax
