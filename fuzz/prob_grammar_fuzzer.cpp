// The odds argument's grammar against a reading of it written apart from the
// program's: the text is taken apart with string searches and the digits are
// converted by std::from_chars, so a fault in the program's own digit loop
// cannot hide behind the same fault here.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "require.h"
#include "startup/prob_argument.h"

namespace {

// Held in 64 bits because 2^31 is one more than an int32 can hold, and the checks below compare
// against exactly that value.
constexpr std::int64_t kTwoTo31 = std::int64_t{1} << 31;

std::optional<std::uint64_t> Convert(std::string_view digits, int base) {
  std::uint64_t value = 0;
  // Digits that were all zeros arrive here as an empty view, which stands for 0; std::from_chars
  // would report an error for it.
  if (digits.empty()) return 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> ExpectedNumber(std::string_view text) {
  // Only leading spaces are skipped. A space after the digits fails the check against the allowed
  // characters, and a text that is empty or all spaces has no number.
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);

  std::int64_t sign = 1;
  if (text.starts_with('-') || text.starts_with('+')) {
    if (text.front() == '-') sign = -1;
    text.remove_prefix(1);
  }
  // The sign is taken before the "$", so "-$10" reads as -16 while "$-10" is refused.
  const bool hexadecimal = text.starts_with('$');
  if (hexadecimal) text.remove_prefix(1);

  const std::string_view allowed = hexadecimal ? "0123456789ABCDEFabcdef" : "0123456789";
  if (text.empty() || text.find_first_not_of(allowed) != std::string_view::npos) {
    return std::nullopt;
  }
  // Leading zeros go before the length limits below, so "$0000000001" counts as one digit, not
  // ten.
  const std::size_t first_significant = text.find_first_not_of('0');
  const std::string_view significant = first_significant == std::string_view::npos
                                           ? std::string_view()
                                           : text.substr(first_significant);

  std::int64_t value = 0;
  if (hexadecimal) {
    // Eight hexadecimal digits fill 32 bits exactly, so the conversion cannot fail and its result
    // can be dereferenced at once. From $80000000 up the value wraps: $FFFFFFFF is 4294967295 -
    // 4294967296 = -1.
    if (significant.size() > 8) return std::nullopt;
    const std::uint64_t bits = *Convert(significant, 16);
    value = bits >= static_cast<std::uint64_t>(kTwoTo31)
                ? static_cast<std::int64_t>(bits) - 2 * kTwoTo31
                : static_cast<std::int64_t>(bits);
  } else {
    if (significant.size() > 10) return std::nullopt;
    const std::uint64_t magnitude = *Convert(significant, 10);
    // The limit applies before the sign, so "-2147483648" has no number although "-$80000000" has
    // one.
    if (magnitude >= static_cast<std::uint64_t>(kTwoTo31)) return std::nullopt;
    value = static_cast<std::int64_t>(magnitude);
  }
  value *= sign;
  // The sign is applied in 32-bit two's complement: -$80000000 stays -2^31.
  if (value == kTwoTo31) value = -kTwoTo31;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const std::optional<std::int64_t> expected = ExpectedNumber(text);
  const std::optional<std::int32_t> number = glimrax::ParseNumber(text);
  Require(number.has_value() == expected.has_value());
  Require(!number || *number == *expected);

  const std::optional<std::int16_t> prob = glimrax::ParseProb(text);
  // The 16-bit limit is put on the signed value: "$FFFF" is 65535 and does not fit, while
  // "$FFFFFFFF" is -1 and does.
  const bool fits = expected && *expected >= INT16_MIN && *expected <= INT16_MAX;
  Require(prob.has_value() == fits);
  Require(!prob || *prob == *expected);
  return 0;
}
