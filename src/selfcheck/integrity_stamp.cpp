/*
 * Makes and checks a 12-byte trailer: eight magic bytes, then the CRC-32 of all before them,
 * lowest byte first. StampVerifier takes the file in order, running the checksum over the program
 * part and keeping the trailer aside, and Verdict compares the two at the end.
 */
#include "selfcheck/integrity_stamp.h"

#include <algorithm>

#include "selfcheck/crc32.h"

namespace glimrax {

std::array<std::uint8_t, kStampSize> MakeStamp(std::span<const std::uint8_t> program) {
  std::array<std::uint8_t, kStampSize> stamp{};
  std::copy(kStampMagic.begin(), kStampMagic.end(), stamp.begin());
  const std::uint32_t crc = Crc32(program);
  for (std::size_t i = 0; i < 4; ++i) {
    stamp[kStampMagic.size() + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  }
  return stamp;
}

// The subtraction stops at zero: a 5-byte file has no program part, a 100-byte file has 88 bytes
// of it.
StampVerifier::StampVerifier(std::uint64_t file_size)
    : file_size_(file_size),
      program_size_(file_size - std::min<std::uint64_t>(file_size, kStampSize)) {}

void StampVerifier::Consume(std::span<const std::uint8_t> bytes) {
  // Keeps consumed_ from passing file_size_, so that this difference cannot wrap and no more than
  // 12 bytes reach the trailer.
  bytes = bytes.first(
      static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), file_size_ - consumed_)));
  if (consumed_ < program_size_) {
    const auto program_part = bytes.first(
        static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), program_size_ - consumed_)));
    crc_ = Crc32(program_part, crc_);
    consumed_ += program_part.size();
    bytes = bytes.subspan(program_part.size());
  }
  std::copy(bytes.begin(), bytes.end(),
            trailer_.begin() + static_cast<std::ptrdiff_t>(consumed_ - program_size_));
  consumed_ += bytes.size();
}

IntegrityVerdict StampVerifier::Verdict() const {
  // A file shorter than a stamp is unstamped whatever its bytes are, as its trailer is only partly
  // filled.
  if (file_size_ < kStampSize ||
      !std::equal(kStampMagic.begin(), kStampMagic.end(), trailer_.begin())) {
    return IntegrityVerdict::kUnstamped;
  }
  for (std::size_t i = 0; i < 4; ++i) {
    if (trailer_[kStampMagic.size() + i] != static_cast<std::uint8_t>(crc_ >> (8 * i))) {
      return IntegrityVerdict::kChanged;
    }
  }
  return IntegrityVerdict::kIntact;
}

IntegrityVerdict CheckStampedImage(std::span<const std::uint8_t> image) {
  StampVerifier verifier(image.size());
  verifier.Consume(image);
  return verifier.Verdict();
}

}  // namespace glimrax
