// The odds argument: a decimal or "$"-hexadecimal number in the notation the
// host game's operators have always used.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace glimrax {

// Reads `text` as a number: leading spaces, an optional "+" or "-", then
// decimal digits or "$" and hexadecimal digits, and nothing after. A decimal
// magnitude must fit in 31 bits; hexadecimal is read as 32-bit two's
// complement of at most eight significant digits, and the sign applied after.
std::optional<std::int32_t> ParseNumber(std::string_view text);

// The number of `text` when it is one and fits in 16 bits.
std::optional<std::int16_t> ParseProb(std::string_view text);

}  // namespace glimrax
