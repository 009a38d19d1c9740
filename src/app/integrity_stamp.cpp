/*
 * Makes and checks the stamp at a program image's end: the magic, then the CRC-32 of the bytes
 * before the stamp.
 */
#include "app/integrity_stamp.h"

#include <algorithm>

#include "app/crc32.h"

namespace glimrax {

std::array<std::uint8_t, kStampSize> MakeStamp(std::span<const std::uint8_t> program) {
  std::array<std::uint8_t, kStampSize> stamp{};
  std::copy(kStampMagic.begin(), kStampMagic.end(), stamp.begin());
  const std::uint32_t crc = Crc32(program);
  for (std::size_t i = 0; i < 4; ++i) {
    // Lowest byte first on every host: 0x11223344 is stored as 44 33 22 11.
    stamp[kStampMagic.size() + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  }
  return stamp;
}

IntegrityVerdict CheckStampedImage(std::span<const std::uint8_t> image) {
  // Keeps the subtraction below from wrapping around.
  if (image.size() < kStampSize) return IntegrityVerdict::kUnstamped;
  const auto program = image.first(image.size() - kStampSize);
  const auto stamp = image.last(kStampSize);
  // Without the magic the image counts as unstamped, not changed, even if only the magic was
  // damaged.
  if (!std::equal(kStampMagic.begin(), kStampMagic.end(), stamp.begin())) {
    return IntegrityVerdict::kUnstamped;
  }
  const auto expected = MakeStamp(program);
  return std::equal(expected.begin(), expected.end(), stamp.begin()) ? IntegrityVerdict::kIntact
                                                                     : IntegrityVerdict::kChanged;
}

}  // namespace glimrax
