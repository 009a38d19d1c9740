// The program's integrity stamp: a trailer appended to the executable after
// linking, made of a magic text and the CRC-32 of every byte before it. The
// loader ignores bytes past the end of the image, so the stamped program runs
// as before and can check that no byte of it has changed since the build.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace glimrax {

inline constexpr std::array<std::uint8_t, 8> kStampMagic = {'G', 'L', 'M', 'X', 'S', 'T', 'M', 'P'};
inline constexpr std::size_t kStampSize = kStampMagic.size() + 4;

enum class IntegrityVerdict {
  kIntact,      // the stamp matches every byte before it
  kUnstamped,   // no stamp at the end of the file
  kChanged,     // a stamp whose checksum does not match
  kUnreadable,  // the program file could not be read
};

// The stamp for a program whose bytes are `program`.
std::array<std::uint8_t, kStampSize> MakeStamp(std::span<const std::uint8_t> program);

// Judges a stamped file whose bytes arrive in pieces, in order, so that a
// file of any size is checked in fixed room.
class StampVerifier {
 public:
  explicit StampVerifier(std::uint64_t file_size);

  // The next bytes of the file; bytes past its announced size are ignored.
  void Consume(std::span<const std::uint8_t> bytes);

  // The verdict once every byte of the file has been consumed.
  IntegrityVerdict Verdict() const;

 private:
  std::uint64_t file_size_;
  std::uint64_t program_size_;
  std::uint64_t consumed_ = 0;
  std::uint32_t crc_ = 0;
  std::array<std::uint8_t, kStampSize> trailer_{};
};

// Judges a whole stamped file.
IntegrityVerdict CheckStampedImage(std::span<const std::uint8_t> image);

}  // namespace glimrax
