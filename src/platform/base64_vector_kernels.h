// The vector Base64 kernels' shared parts, for the files compiled for one
// instruction set each (base64_vector_ssse3.cc, base64_vector_avx2.cc):
// templates over a vector type and its operations, so that the SSSE3 and
// AVX2 kernels are the same steps. Include nowhere else.
#ifndef RYXTEXT_PLATFORM_BASE64_VECTOR_KERNELS_H_
#define RYXTEXT_PLATFORM_BASE64_VECTOR_KERNELS_H_

#include <immintrin.h>
#include <stdint.h>

namespace ryx::platform::base64_kernels {

// Cuts each 3 bytes of `in` (12 of the 16 lanes used, after the shuffle
// below put bytes 1 0 2 1 in each 32-bit lane) into four 6-bit values, one
// per byte: the multiply-shift form of Wojciech Muła's and Daniel Lemire's
// vector Base64 ("Faster Base64 Encoding and Decoding using AVX2
// Instructions", 2018).
template <typename V, typename Ops>
[[gnu::always_inline]] inline V splitSextets(V in) {
  V high = Ops::mulhi16(Ops::and_(in, Ops::set32(0x0FC0FC00)), Ops::set32(0x04000040));
  V low = Ops::mullo16(Ops::and_(in, Ops::set32(0x003F03F0)), Ops::set32(0x01000010));
  return Ops::or_(high, low);
}

// Values 0-63 to their characters: an offset per range (A-Z, a-z, 0-9, +, /)
// found with one table lookup.
template <typename V, typename Ops>
[[gnu::always_inline]] inline V sextetsToCharacters(V values) {
  V index = Ops::subsu8(values, Ops::set8(51));  // 0-51 -> 0, 52-61 -> 1-10, 62 -> 11, 63 -> 12
  V upper = Ops::gt8(Ops::set8(26), values);     // 0-25: A-Z
  index = Ops::or_(index, Ops::and_(upper, Ops::set8(13)));
  V offsets = Ops::shuffle(Ops::table('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                      '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0),
                           index);
  return Ops::add8(values, offsets);
}

// Characters to values 0-63 by range compares; `valid` gets 0xFF in each
// lane that held one of the 64 characters. Bytes from 0x80 up are negative
// as signed bytes and fall outside every range.
template <typename V, typename Ops>
[[gnu::always_inline]] inline V charactersToSextets(V c, V& valid) {
  auto within = [&](char low, char high) {
    return Ops::and_(Ops::gt8(c, Ops::set8(low - 1)), Ops::gt8(Ops::set8(high + 1), c));
  };
  V upper = within('A', 'Z'), lower = within('a', 'z'), digit = within('0', '9');
  V plus = Ops::eq8(c, Ops::set8('+')), slash = Ops::eq8(c, Ops::set8('/'));
  valid = Ops::or_(Ops::or_(Ops::or_(upper, lower), Ops::or_(digit, plus)), slash);
  V offset = Ops::or_(Ops::or_(Ops::and_(upper, Ops::set8(-65)), Ops::and_(lower, Ops::set8(-71))),
                      Ops::or_(Ops::or_(Ops::and_(digit, Ops::set8(4)), Ops::and_(plus, Ops::set8(19))),
                               Ops::and_(slash, Ops::set8(16))));
  return Ops::add8(c, offset);
}

// Joins each 4 values of a 32-bit lane into its 3 bytes, in the lane's low
// three bytes with the first byte highest (multiply-add form, same source).
template <typename V, typename Ops>
[[gnu::always_inline]] inline V joinSextets(V values) {
  V pairs = Ops::maddubs(values, Ops::set32(0x01400140));
  return Ops::madd16(pairs, Ops::set32(0x00011000));
}

// Only the SSSE3 file has these, so that no copy compiled for AVX2 stands in
// for them at link time.
#if defined(__SSSE3__) && !defined(__AVX2__)
struct Sse {
  using V = __m128i;
  [[gnu::always_inline]] static V and_(V a, V b) { return _mm_and_si128(a, b); }
  [[gnu::always_inline]] static V or_(V a, V b) { return _mm_or_si128(a, b); }
  [[gnu::always_inline]] static V set8(char c) { return _mm_set1_epi8(c); }
  [[gnu::always_inline]] static V set32(int32_t v) { return _mm_set1_epi32(v); }
  [[gnu::always_inline]] static V mulhi16(V a, V b) { return _mm_mulhi_epu16(a, b); }
  [[gnu::always_inline]] static V mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
  [[gnu::always_inline]] static V subsu8(V a, V b) { return _mm_subs_epu8(a, b); }
  [[gnu::always_inline]] static V gt8(V a, V b) { return _mm_cmpgt_epi8(a, b); }
  [[gnu::always_inline]] static V eq8(V a, V b) { return _mm_cmpeq_epi8(a, b); }
  [[gnu::always_inline]] static V add8(V a, V b) { return _mm_add_epi8(a, b); }
  [[gnu::always_inline]] static V maddubs(V a, V b) { return _mm_maddubs_epi16(a, b); }
  [[gnu::always_inline]] static V madd16(V a, V b) { return _mm_madd_epi16(a, b); }
  [[gnu::always_inline]] static V shuffle(V table, V index) { return _mm_shuffle_epi8(table, index); }
  template <typename... C>
  [[gnu::always_inline]] static V table(C... c) {
    return _mm_setr_epi8(static_cast<char>(c)...);
  }
};

#endif

#ifdef __AVX2__
struct Avx {
  using V = __m256i;
  [[gnu::always_inline]] static V and_(V a, V b) { return _mm256_and_si256(a, b); }
  [[gnu::always_inline]] static V or_(V a, V b) { return _mm256_or_si256(a, b); }
  [[gnu::always_inline]] static V set8(char c) { return _mm256_set1_epi8(c); }
  [[gnu::always_inline]] static V set32(int32_t v) { return _mm256_set1_epi32(v); }
  [[gnu::always_inline]] static V mulhi16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
  [[gnu::always_inline]] static V mullo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
  [[gnu::always_inline]] static V subsu8(V a, V b) { return _mm256_subs_epu8(a, b); }
  [[gnu::always_inline]] static V gt8(V a, V b) { return _mm256_cmpgt_epi8(a, b); }
  [[gnu::always_inline]] static V eq8(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
  [[gnu::always_inline]] static V add8(V a, V b) { return _mm256_add_epi8(a, b); }
  [[gnu::always_inline]] static V maddubs(V a, V b) { return _mm256_maddubs_epi16(a, b); }
  [[gnu::always_inline]] static V madd16(V a, V b) { return _mm256_madd_epi16(a, b); }
  [[gnu::always_inline]] static V shuffle(V table, V index) { return _mm256_shuffle_epi8(table, index); }
  template <typename... C>
  [[gnu::always_inline]] static V table(C... c) {
    __m128i half = _mm_setr_epi8(static_cast<char>(c)...);
    return _mm256_broadcastsi128_si256(half);
  }
};

#endif

// Puts bytes 1 0 2 1 of each 3-byte group in a 32-bit lane, for
// splitSextets: 12 input bytes fill 16 lanes.
#define RYXTEXT_GROUP_SPREAD 1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10
// Gathers the 3 bytes of each lane after joinSextets, first byte first;
// the last 4 lanes are zeroed.
#define RYXTEXT_GROUP_GATHER 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1

}  // namespace ryx::platform::base64_kernels

#endif  // RYXTEXT_PLATFORM_BASE64_VECTOR_KERNELS_H_
