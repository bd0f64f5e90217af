// The SSSE3 kernels of base64_vector.h; this file alone is compiled for SSSE3,
// and base64_vector.cc calls it only on a processor that has it.
#include <string.h>

#include "platform/base64_vector_kernels.h"

namespace ryx::platform::base64_kernels {

uint32_t encodeSsse3(const uint8_t* in, uint8_t* out, uint32_t groups) {
  const __m128i spread = _mm_setr_epi8(RYXTEXT_GROUP_SPREAD);
  uint32_t done = 0;
  // 16 bytes are loaded for the block's 12: 2 groups must follow it.
  for (; done + 6 <= groups; done += 4, in += 12, out += 16) {
    __m128i bytes = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), spread);
    __m128i characters = sextetsToCharacters<__m128i, Sse>(splitSextets<__m128i, Sse>(bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), characters);
  }
  return done;
}

uint32_t decodeSsse3(const uint8_t* in, uint8_t* out, uint32_t groups) {
  const __m128i gather = _mm_setr_epi8(RYXTEXT_GROUP_GATHER);
  uint32_t done = 0;
  for (; done + 4 <= groups; done += 4, in += 16, out += 12) {
    __m128i valid;
    __m128i values = charactersToSextets<__m128i, Sse>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), valid);
    if (_mm_movemask_epi8(valid) != 0xFFFF) break;
    __m128i bytes = _mm_shuffle_epi8(joinSextets<__m128i, Sse>(values), gather);
    // Exactly the 12 bytes: nothing past what is produced is touched.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
    int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(bytes, 8));
    memcpy(out + 8, &last, 4);
  }
  return done;
}

}  // namespace ryx::platform::base64_kernels
