// UTF-8 and UTF-16 one to the other, for the readers and writers that hand
// text between byte parsers and strings, built on the steps of
// codecs/unicode.h. The rules are those of the string conversion of the
// platform layer: a malformed byte sequence is one U+FFFD per maximal
// subpart (the strict grammar), an unpaired surrogate becomes U+FFFD (three
// bytes), a valid pair one four-byte sequence. Where a caller's input is
// known to be well-formed there is a decoder that trusts it (below).
#ifndef RYXTEXT_CODECS_UTF8_H_
#define RYXTEXT_CODECS_UTF8_H_

#include <stdint.h>
#include <string.h>

#include <concepts>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codecs/unicode.h"

namespace ryx::utf8 {

constexpr uint32_t kReplacement = unicode::kReplacement;

// Writes the UTF-8 form of `codePoint` (at most U+10FFFF, surrogates
// included as three bytes) to out; returns the byte count, 1 to 4.
inline int32_t encode(uint32_t codePoint, char* out) {
  return unicode::putUtf8(codePoint, reinterpret_cast<uint8_t*>(out));
}

// The length of the longest prefix of `bytes` that is well-formed UTF-8
// (no surrogates, no overlong forms, nothing above U+10FFFF).
int32_t validPrefix(const char* bytes, int32_t length);

// The length of the maximal ill-formed subpart at bytes[0], which starts no
// well-formed sequence (as validPrefix found it); 1 to 3. It is what one
// U+FFFD replaces.
int32_t illFormedSubpart(const char* bytes, int32_t length);

// Decodes well-formed UTF-8 into `out` (room for `length` units, which is
// always enough); returns the units written, or -1 when the bytes are not
// well-formed (out is then undefined).
int32_t decodeToUtf16(const char* bytes, int32_t length, char16_t* out);

// For UTF-8 that is well-formed by contract (Expat's 8-bit build checks its
// input itself), without the checks of decodeToUtf16: utf16LengthOf counts
// the units (a 4-byte sequence takes two), decodeTrusted writes them to
// `out` with room for that count and returns how many it wrote. Should a
// sequence be truncated after all it becomes U+FFFD, a stray continuation
// byte nothing, so that the count is never exceeded. That bound is why it
// reads lead bytes by their top bits rather than by a grammar's step, which
// would give a U+FFFD that was not counted to "C0 80" or a stray "80".
int32_t utf16LengthOf(const char* bytes, int32_t length);
int32_t decodeTrusted(const char* bytes, int32_t length, char16_t* out);

// Widens the ASCII bytes that start `text` to units at `out` (room for
// `length`), sixteen or eight at a time; returns how many (the index of the
// first byte from 0x80, or length). Inline, for the callers that hand over
// many short pieces (the XML parser's text); decodeTrusted takes its ASCII
// runs with it.
inline int32_t widenAscii(const char* text, int32_t length, char16_t* out) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= length; i += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    if (_mm_movemask_epi8(chunk) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(chunk, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(chunk, zero));
  }
  if (i + 8 <= length) {
    __m128i chunk = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i));
    if ((_mm_movemask_epi8(chunk) & 0xFF) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(chunk, zero));
      i += 8;
    }
  }
#endif
  for (; i < length && bytes[i] < 0x80; ++i) out[i] = bytes[i];
  return i;
}

// Widens `length` bytes to units at `out` (room for `length`) when they are
// all ASCII; false, having written part of them, when they are not. For
// the callers that hand over many short pieces (the XML parser's text, the
// JSON adapter's values): the bytes are taken in overlapping blocks of 4, 8
// or 16, without a loop for the tail.
inline bool widenIfAscii(const char* text, int32_t length, char16_t* out) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  if (length >= 16) {
    int32_t i = 0;
    for (;;) {
      __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      if (_mm_movemask_epi8(chunk) != 0) return false;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(chunk, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(chunk, zero));
      if (i == length - 16) return true;
      i = i + 32 <= length ? i + 16 : length - 16;
    }
  }
  if (length >= 8) {
    __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text));
    __m128i tail = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + length - 8));
    if ((_mm_movemask_epi8(_mm_or_si128(head, tail)) & 0xFF) != 0) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(head, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + length - 8), _mm_unpacklo_epi8(tail, zero));
    return true;
  }
  if (length >= 4) {
    int32_t first, last;
    memcpy(&first, text, 4);
    memcpy(&last, text + length - 4, 4);
    __m128i head = _mm_cvtsi32_si128(first), tail = _mm_cvtsi32_si128(last);
    if ((_mm_movemask_epi8(_mm_or_si128(head, tail)) & 0xF) != 0) return false;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(head, zero));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + length - 4), _mm_unpacklo_epi8(tail, zero));
    return true;
  }
#endif
  for (int32_t i = 0; i < length; ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) return false;
    out[i] = byte;
  }
  return true;
}

// The most bytes fromUtf16 writes for one unit.
constexpr int32_t kMostBytesPerUnit = 3;

// Writes the UTF-8 form of `count` UTF-16 units to `out` (room for
// kMostBytesPerUnit bytes a unit; no NUL is added); returns the bytes
// written. An unpaired surrogate becomes U+FFFD: the bytes of
// IString::toCString('UTF8').
int32_t fromUtf16(const char16_t* units, int32_t count, char* out);

// As fromUtf16 for the units before the first surrogate (paired or lone)
// among `count`, runs of ASCII sixteen units at a time: for writers whose
// rule for surrogates is not fromUtf16's (the text streamer keeps a lone
// one as its three bytes). Returns the units taken (the first surrogate's
// index, or count) and adds the bytes written to *written.
int32_t fromUtf16BeforeSurrogate(const char16_t* units, int32_t count, char* out, int32_t* written);

// The forms over a byte builder (the JSON reader's and writers'), whose
// append(bytes, count) and extend(count) fail (false, null) when memory is
// refused, and whose truncate(length) shortens it.
template <class Bytes>
concept ByteBuilding = requires(Bytes& out, const char* bytes, int32_t count) {
  { out.append(bytes, count) } -> std::same_as<bool>;
  { out.extend(count) } -> std::same_as<char*>;
  { out.length() } -> std::same_as<int32_t>;
  out.truncate(count);
};

// Appends `bytes` with each maximal ill-formed subpart replaced by U+FFFD
// (as the string conversion of the platform layer turns them into units);
// false when memory is refused.
template <ByteBuilding Bytes>
bool appendRepaired(Bytes& out, const char* bytes, int32_t length) {
  int32_t i = 0;
  while (i < length) {
    int32_t valid = validPrefix(bytes + i, length - i);
    if (!out.append(bytes + i, valid)) return false;
    i += valid;
    if (i == length) break;
    if (!out.append("\xEF\xBF\xBD", 3)) return false;
    i += illFormedSubpart(bytes + i, length - i);
  }
  return true;
}

// Appends the UTF-8 form of `count` UTF-16 units (fromUtf16); false when
// memory is refused.
template <ByteBuilding Bytes>
bool appendUtf16(Bytes& out, const char16_t* units, int32_t count) {
  // In pieces, so that the room asked for stays small and its count cannot
  // overflow; a piece never ends between the two units of a pair.
  constexpr int32_t kPiece = 1024;
  int32_t i = 0;
  while (i < count) {
    int32_t piece = count - i < kPiece ? count - i : kPiece;
    if (i + piece < count && utf16::isHighSurrogate(units[i + piece - 1])) --piece;
    int32_t start = out.length();
    char* at = out.extend(piece * kMostBytesPerUnit);
    if (!at) return false;
    out.truncate(start + fromUtf16(units + i, piece, at));
    i += piece;
  }
  return true;
}

}  // namespace ryx::utf8

#endif  // RYXTEXT_CODECS_UTF8_H_
