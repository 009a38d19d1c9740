/*
 * Computes the checksum in two stages: where the processor can fold, an input of 64 bytes or more
 * has its whole 16-byte blocks folded, and the table takes what is left, both working on the same
 * inverted register.
 */
#include "selfcheck/crc32.h"

#include <array>

#include "selfcheck/crc32_folding.h"

namespace glimrax {
namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < table.size(); ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? kPolynomial ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

std::uint32_t AdvanceByteWise(std::span<const std::uint8_t> bytes, std::uint32_t state) {
  for (const std::uint8_t byte : bytes) state = kTable[(state ^ byte) & 0xFF] ^ (state >> 8);
  return state;
}

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  static const bool can_fold = CanFoldCrc32();
  // Undoes the inversion that ended the earlier call, so that a checksum can be continued piece by
  // piece.
  std::uint32_t state = ~crc;
  if (can_fold && bytes.size() >= kFoldingMinimum) {
    // Of 100 bytes, 96 are folded and the last 4 go through the table.
    const std::size_t folded = bytes.size() - bytes.size() % kFoldingGranule;
    state = FoldCrc32(bytes.first(folded), state);
    bytes = bytes.subspan(folded);
  }
  return ~AdvanceByteWise(bytes, state);
}

}  // namespace glimrax
