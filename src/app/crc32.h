// CRC-32 as in zlib and PNG (reflected polynomial 0xEDB88320): the checksum
// of the program's integrity stamp.
#pragma once

#include <cstdint>
#include <span>

namespace glimrax {

// Continues the checksum `crc` over `bytes`; start with 0.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

// The same checksum a byte at a time, whatever the processor offers: the
// reference for the faster way.
std::uint32_t Crc32ByteWise(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace glimrax
