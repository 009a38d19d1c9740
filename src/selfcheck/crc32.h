// CRC-32 as in zlib and PNG (reflected polynomial 0xEDB88320): the checksum
// of the program's integrity stamp.
#pragma once

#include <cstdint>
#include <span>

namespace glimrax {

// Continues the checksum `crc` over `bytes`; start with 0.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace glimrax
