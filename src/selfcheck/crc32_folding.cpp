#include "selfcheck/crc32_folding.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>

#include <cstring>
#endif

namespace glimrax {

#if defined(__x86_64__)
namespace {

// The folding constants of the reflected polynomial: x^n mod P(x) for the
// distances that a fold spans, bit-reflected and shifted by one.
constexpr std::uint64_t kFourBlocksLow = 0x154442bd4;   // x^(4*128+32)
constexpr std::uint64_t kFourBlocksHigh = 0x1c6e41596;  // x^(4*128-32)
constexpr std::uint64_t kOneBlockLow = 0x1751997d0;     // x^(128+32)
constexpr std::uint64_t kOneBlockHigh = 0x0ccaa009e;    // x^(128-32)
constexpr std::uint64_t kSixtyFour = 0x163cd6124;       // x^64
constexpr std::uint64_t kPolynomial = 0x1db710641;      // P(x), reflected
constexpr std::uint64_t kBarrettMu = 0x1f7011641;       // x^64 / P(x), reflected

__attribute__((target("pclmul,sse4.1"))) __m128i Load(const std::uint8_t* bytes) {
  __m128i block;
  std::memcpy(&block, bytes, sizeof block);
  return block;
}

__attribute__((target("pclmul,sse4.1"))) __m128i Pair(std::uint64_t low, std::uint64_t high) {
  return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

// `block` multiplied forward by the distance that `constants` stand for, and
// added to `next`.
__attribute__((target("pclmul,sse4.1"))) __m128i Fold(__m128i block, __m128i constants,
                                                      __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(block, constants, 0x00);
  const __m128i high = _mm_clmulepi64_si128(block, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

}  // namespace

// One question to the processor, when the self-check first needs the
// answer: __builtin_cpu_supports would have the C++ runtime ask a dozen at
// every start, and under a hypervisor each one costs a trip out of the
// virtual machine. Leaf 1 is there on every x86-64 processor, and both
// instruction sets work on the SSE registers, which every x86-64 system
// saves.
bool CanFoldCrc32() {
  unsigned int eax = 0;
  unsigned int ebx = 0;
  unsigned int ecx = 0;
  unsigned int edx = 0;
  __cpuid(1, eax, ebx, ecx, edx);
  return (ecx & bit_PCLMUL) != 0 && (ecx & bit_SSE4_1) != 0;
}

__attribute__((target("pclmul,sse4.1"))) std::uint32_t FoldCrc32(
    std::span<const std::uint8_t> bytes, std::uint32_t state) {
  const std::uint8_t* next = bytes.data();
  std::size_t left = bytes.size();

  __m128i x1 = _mm_xor_si128(Load(next), _mm_cvtsi32_si128(static_cast<int>(state)));
  __m128i x2 = Load(next + 16);
  __m128i x3 = Load(next + 32);
  __m128i x4 = Load(next + 48);
  next += 64;
  left -= 64;

  const __m128i four_blocks = Pair(kFourBlocksLow, kFourBlocksHigh);
  for (; left >= 64; next += 64, left -= 64) {
    x1 = Fold(x1, four_blocks, Load(next));
    x2 = Fold(x2, four_blocks, Load(next + 16));
    x3 = Fold(x3, four_blocks, Load(next + 32));
    x4 = Fold(x4, four_blocks, Load(next + 48));
  }

  const __m128i one_block = Pair(kOneBlockLow, kOneBlockHigh);
  x1 = Fold(x1, one_block, x2);
  x1 = Fold(x1, one_block, x3);
  x1 = Fold(x1, one_block, x4);
  for (; left >= 16; next += 16, left -= 16) x1 = Fold(x1, one_block, Load(next));

  // 128 bits down to 64, then Barrett reduction to the 32-bit remainder.
  const __m128i low_32_of_each = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, one_block, 0x10));
  const __m128i upper = _mm_srli_si128(x1, 4);
  x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, low_32_of_each), Pair(kSixtyFour, 0), 0x00);
  x1 = _mm_xor_si128(x1, upper);

  const __m128i barrett = Pair(kPolynomial, kBarrettMu);
  __m128i quotient = _mm_clmulepi64_si128(_mm_and_si128(x1, low_32_of_each), barrett, 0x10);
  quotient = _mm_clmulepi64_si128(_mm_and_si128(quotient, low_32_of_each), barrett, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, quotient), 1));
}

#else

bool CanFoldCrc32() { return false; }

std::uint32_t FoldCrc32(std::span<const std::uint8_t> /*bytes*/, std::uint32_t state) {
  return state;
}

#endif

}  // namespace glimrax
