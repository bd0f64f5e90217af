// The one Unicode core: one step that reads a character of UTF-8 or UTF-16
// and one that writes it, each answering with one result (LLVM's ConvertUTF
// shape), under one of two named grammars. The streaming codecs
// (text_decoder.cc, text_encoder.cc) and the helpers of codecs/utf8.h are
// built on these steps; their fast paths only take what a step would take
// the same way (tests/codecs/unicode_test.cc checks that they agree).
#ifndef RYXTEXT_CODECS_UNICODE_H_
#define RYXTEXT_CODECS_UNICODE_H_

#include <stdint.h>

#include "codecs/utf16.h"

namespace ryx::unicode {

constexpr uint32_t kReplacement = 0xFFFD;

// What a step did.
enum class Result : int32_t {
  kOk,               // one character read or written
  kSourceExhausted,  // the input ends inside a character that may yet complete
  kTargetExhausted,  // no room for the character's units; nothing was written
  kIllegal,          // no character of the grammar: a malformed subpart, or a value it cannot write
};

// A step's result and the units it took: for a read, the character's units,
// or for kIllegal the length of its maximal ill-formed subpart (at least 1,
// what one U+FFFD replaces); for a write, the units written. 0 otherwise.
struct Step {
  Result result;
  int32_t length;
};

enum class Grammar : int32_t {
  // Unicode's well-formed forms (the standard's table 3-7 for UTF-8): up to
  // U+10FFFF, no surrogate code points, no overlong forms. How text is read
  // and how UTF-16 is written.
  kStrict,
  // The legacy grammar of the UTF-8 codec's decodeChar and encodeChar: the
  // original scheme of up to six bytes, overlong forms refused by a lower
  // bound on the second byte, surrogate values and values up to 0x7FFFFFFF
  // taken. In UTF-16 a lone surrogate stands for itself.
  kLenient,
};

// UTF-8.

// The shape of a UTF-8 sequence by its lead byte: its length (0 for a byte
// that cannot lead), the range of its second byte (which refuses overlong
// forms and, in the strict grammar, surrogates and values above U+10FFFF)
// and the bits the lead contributes.
struct Utf8Lead {
  int32_t length;
  uint8_t lowestSecond;
  uint8_t highestSecond;
  uint8_t valueMask;
};

template <Grammar grammar>
constexpr Utf8Lead utf8Lead(uint8_t lead) {
  constexpr bool strict = grammar == Grammar::kStrict;
  if (lead < 0x80) return {1, 0, 0, 0x7F};
  if (lead < 0xC2) return {0, 0, 0, 0};
  if (lead < 0xE0) return {2, 0x80, 0xBF, 0x1F};
  if (lead < 0xF0) {
    return {3, static_cast<uint8_t>(lead == 0xE0 ? 0xA0 : 0x80),
            static_cast<uint8_t>(strict && lead == 0xED ? 0x9F : 0xBF), 0x0F};
  }
  if (strict && lead > 0xF4) return {0, 0, 0, 0};
  if (lead < 0xF8) {
    return {4, static_cast<uint8_t>(lead == 0xF0 ? 0x90 : 0x80),
            static_cast<uint8_t>(strict && lead == 0xF4 ? 0x8F : 0xBF), 0x07};
  }
  if (lead < 0xFC) return {5, static_cast<uint8_t>(lead == 0xF8 ? 0x88 : 0x80), 0xBF, 0x03};
  if (lead < 0xFE) return {6, static_cast<uint8_t>(lead == 0xFC ? 0x84 : 0x80), 0xBF, 0x01};
  return {0, 0, 0, 0};
}

// Reads one character at `in`, which has `available` bytes (at least 1),
// into *codePoint (written only for kOk). kSourceExhausted when the bytes
// are a proper start of a sequence; kIllegal with the length of the maximal
// ill-formed subpart otherwise (Unicode's recommended practice: strict
// "ED A0 80" is three subparts of one byte each, "E2 82 41" one of two and
// then "A").
template <Grammar grammar>
inline Step decodeUtf8(const uint8_t* in, uint32_t available, uint32_t* codePoint) {
  // ASCII, two- and three-byte characters first, without the table: most
  // text.
  uint32_t first = in[0];
  if (first < 0x80) {
    *codePoint = first;
    return {Result::kOk, 1};
  }
  if (first >= 0xC2 && first < 0xE0 && available >= 2 && (in[1] & 0xC0) == 0x80) {
    *codePoint = ((first & 0x1Fu) << 6) | (in[1] & 0x3Fu);
    return {Result::kOk, 2};
  }
  if (first >= 0xE0 && first < 0xF0 && available >= 3 && (in[2] & 0xC0) == 0x80) {
    uint32_t second = in[1];
    uint32_t lowest = first == 0xE0 ? 0xA0 : 0x80;
    uint32_t highest = grammar == Grammar::kStrict && first == 0xED ? 0x9F : 0xBF;
    if (second >= lowest && second <= highest) {
      *codePoint = ((first & 0x0Fu) << 12) | ((second & 0x3Fu) << 6) | (in[2] & 0x3Fu);
      return {Result::kOk, 3};
    }
  }
  // What failed there takes the table.
  Utf8Lead lead = utf8Lead<grammar>(in[0]);
  if (lead.length == 0) return {Result::kIllegal, 1};
  uint32_t value = in[0] & lead.valueMask;
  for (int32_t i = 1; i < lead.length; ++i) {
    if (static_cast<uint32_t>(i) >= available) return {Result::kSourceExhausted, 0};
    uint8_t next = in[i];
    uint8_t lowest = i == 1 ? lead.lowestSecond : 0x80;
    uint8_t highest = i == 1 ? lead.highestSecond : 0xBF;
    if (next < lowest || next > highest) return {Result::kIllegal, i};
    value = (value << 6) | (next & 0x3F);
  }
  *codePoint = value;
  return {Result::kOk, lead.length};
}

// The UTF-8 of `codePoint` (below 0x200000; surrogate values as their
// three bytes) at `out`, which has room for 4, without checks: the core of
// the writing step for callers that have checked both. Returns 1 to 4.
inline int32_t putUtf8(uint32_t codePoint, uint8_t* out) {
  if (codePoint < 0x80) {
    out[0] = static_cast<uint8_t>(codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    out[0] = static_cast<uint8_t>(0xC0 | codePoint >> 6);
    out[1] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
    return 2;
  }
  if (codePoint < 0x10000) {
    out[0] = static_cast<uint8_t>(0xE0 | codePoint >> 12);
    out[1] = static_cast<uint8_t>(0x80 | (codePoint >> 6 & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
    return 3;
  }
  out[0] = static_cast<uint8_t>(0xF0 | codePoint >> 18);
  out[1] = static_cast<uint8_t>(0x80 | (codePoint >> 12 & 0x3F));
  out[2] = static_cast<uint8_t>(0x80 | (codePoint >> 6 & 0x3F));
  out[3] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
  return 4;
}

// Writes one character at `out`, which has `space` bytes: kIllegal (checked
// first) for a value the grammar cannot write, kTargetExhausted when its
// bytes do not fit.
template <Grammar grammar>
inline Step encodeUtf8(uint32_t codePoint, uint8_t* out, uint32_t space) {
  if (codePoint < 0x80) {
    if (space < 1) return {Result::kTargetExhausted, 0};
    out[0] = static_cast<uint8_t>(codePoint);
    return {Result::kOk, 1};
  }
  if (grammar == Grammar::kStrict && (utf16::isSurrogate(codePoint) || codePoint > 0x10FFFF))
    return {Result::kIllegal, 0};
  uint32_t length = codePoint < 0x800        ? 2
                    : codePoint < 0x10000    ? 3
                    : codePoint < 0x200000   ? 4
                    : codePoint < 0x4000000  ? 5
                    : codePoint < 0x80000000 ? 6
                                             : 0;
  if (length == 0) return {Result::kIllegal, 0};
  if (space < length) return {Result::kTargetExhausted, 0};
  if (length <= 4) return {Result::kOk, putUtf8(codePoint, out)};
  // The five- and six-byte forms: continuation bytes from the last, 6 bits
  // each; the lead (F8 or FC) takes the rest.
  for (uint32_t i = length - 1; i > 0; --i) {
    out[i] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
    codePoint >>= 6;
  }
  out[0] = static_cast<uint8_t>((length == 5 ? 0xF8 : 0xFC) | codePoint);
  return {Result::kOk, static_cast<int32_t>(length)};
}

// UTF-16.

// Reads one character from the units unitAt(0) and, when `available` (at
// least 1) allows, unitAt(1), into *codePoint (written only for kOk). A
// high surrogate that is the last unit is kSourceExhausted; an unpaired
// surrogate is kIllegal of one unit (strict) or itself (lenient).
template <Grammar grammar, class UnitAt>
inline Step decodeUtf16(UnitAt unitAt, uint32_t available, uint32_t* codePoint) {
  uint32_t first = unitAt(0);
  if (!utf16::isSurrogate(first)) {
    *codePoint = first;
    return {Result::kOk, 1};
  }
  if (utf16::isHighSurrogate(first)) {
    if (available < 2) return {Result::kSourceExhausted, 0};
    uint32_t second = unitAt(1);
    if (utf16::isLowSurrogate(second)) {
      *codePoint = utf16::combineSurrogates(first, second);
      return {Result::kOk, 2};
    }
  }
  if (grammar == Grammar::kLenient) {
    *codePoint = first;
    return {Result::kOk, 1};
  }
  return {Result::kIllegal, 1};
}

// Writes one character as put(0, unit) and, for a pair, put(1, unit), with
// room for `space` units: kIllegal (checked first) for a value from
// 0x110000 and, strict, for a surrogate value; kTargetExhausted when its
// units do not fit.
template <Grammar grammar, class PutUnit>
inline Step encodeUtf16(uint32_t codePoint, uint32_t space, PutUnit put) {
  if (codePoint >= 0x10000) {
    if (codePoint >= 0x110000) return {Result::kIllegal, 0};
    if (space < 2) return {Result::kTargetExhausted, 0};
    put(0, utf16::highSurrogate(codePoint));
    put(1, utf16::lowSurrogate(codePoint));
    return {Result::kOk, 2};
  }
  if (grammar == Grammar::kStrict && utf16::isSurrogate(codePoint)) return {Result::kIllegal, 0};
  if (space < 1) return {Result::kTargetExhausted, 0};
  put(0, codePoint);
  return {Result::kOk, 1};
}

}  // namespace ryx::unicode

#endif  // RYXTEXT_CODECS_UNICODE_H_
