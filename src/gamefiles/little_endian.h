// The host files store every integer as 16-bit two's complement, least
// significant byte first, at any offset (fields are packed with no alignment).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace glimrax {

inline std::int16_t ReadInt16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  const auto low = static_cast<std::uint16_t>(bytes[offset]);
  const auto high = static_cast<std::uint16_t>(bytes[offset + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

inline void WriteInt16(std::span<std::uint8_t> bytes, std::size_t offset, std::int16_t value) {
  const auto raw = static_cast<std::uint16_t>(value);
  bytes[offset] = static_cast<std::uint8_t>(raw & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(raw >> 8);
}

}  // namespace glimrax
