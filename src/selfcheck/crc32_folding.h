// CRC-32 by carry-less multiplication: the program file is checked on every
// start, and folding 64 bytes at a time with the processor's carry-less
// multiply costs a fraction of an instruction per byte, where the table takes
// several.
#pragma once

#include <cstdint>
#include <span>

namespace glimrax {

// Whether this processor can fold (x86-64 with PCLMULQDQ and SSE4.1).
bool CanFoldCrc32();

// Continues the raw register `state` (the checksum's inverted form) over
// `bytes`, whose size is a multiple of 16 and at least kFoldingMinimum.
// Only to be called when CanFoldCrc32() holds.
std::uint32_t FoldCrc32(std::span<const std::uint8_t> bytes, std::uint32_t state);

inline constexpr std::size_t kFoldingMinimum = 64;
inline constexpr std::size_t kFoldingGranule = 16;

}  // namespace glimrax
