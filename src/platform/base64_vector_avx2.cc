// The AVX2 kernels of base64_vector.h; this file alone is compiled for AVX2,
// and base64_vector.cc calls it only on a processor that has it.
#include "platform/base64_vector_kernels.h"

namespace ryx::platform::base64_kernels {

uint32_t encodeAvx2(const uint8_t* in, uint8_t* out, uint32_t groups) {
  const __m256i spread = _mm256_setr_epi8(RYXTEXT_GROUP_SPREAD, RYXTEXT_GROUP_SPREAD);
  uint32_t done = 0;
  // Two 16-byte loads, at 0 and 12, for the block's 24 bytes.
  for (; done + 10 <= groups; done += 8, in += 24, out += 32) {
    __m256i bytes =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12)), 1);
    bytes = _mm256_shuffle_epi8(bytes, spread);
    __m256i characters = sextetsToCharacters<__m256i, Avx>(splitSextets<__m256i, Avx>(bytes));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), characters);
  }
  return done;
}

uint32_t decodeAvx2(const uint8_t* in, uint8_t* out, uint32_t groups) {
  const __m256i gather = _mm256_setr_epi8(RYXTEXT_GROUP_GATHER, RYXTEXT_GROUP_GATHER);
  const __m256i pack = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);  // each half's 12 bytes, side by side
  uint32_t done = 0;
  for (; done + 8 <= groups; done += 8, in += 32, out += 24) {
    __m256i valid;
    __m256i values = charactersToSextets<__m256i, Avx>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)), valid);
    if (static_cast<uint32_t>(_mm256_movemask_epi8(valid)) != 0xFFFFFFFFu) break;
    __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(joinSextets<__m256i, Avx>(values), gather), pack);
    // Exactly the 24 bytes: nothing past what is produced is touched.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(bytes, 1));
  }
  return done;
}

}  // namespace ryx::platform::base64_kernels
