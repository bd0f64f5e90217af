// The tool's one Unicode core: the UTF-8 grammar with one decoding step and
// one encoding of a code point, and the surrogate pairs of UTF-16. Every
// command that turns bytes into characters or characters into bytes
// (transcode, the TEXT operands, render, str, xml pretty, json check, the
// manual page) goes through these; the library's own conversions
// (appendCString, toCString) are used where their results are what the
// command shows.
//
// The steps are inline: transcode and xml pretty call them once a character
// outside their ASCII fast paths.
// Thread safety: functions of their arguments only.
#ifndef RYXTEXT_TOOL_UNICODE_H_
#define RYXTEXT_TOOL_UNICODE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tool::unicode {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

// ---- UTF-16 ----

constexpr bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The surrogate pair helper, both ways. combine: the code point of the pair
// (isHighSurrogate(high), isLowSurrogate(low)). split: the pair of `c`
// (0x10000 <= c <= kMaxCodePoint); combine(split(c)) == c.
constexpr char32_t combine(char16_t high, char16_t low) {
  return 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
}
struct SurrogatePair {
  char16_t high, low;
};
constexpr SurrogatePair split(char32_t c) {
  return {static_cast<char16_t>(0xD7C0 + (c >> 10)), static_cast<char16_t>(0xDC00 | (c & 0x3FF))};
}

// The code point that begins at units[at] (at < size): a surrogate pair
// whole, a lone surrogate as itself. `at` moves past it.
inline char32_t nextCodePoint(const char16_t* units, size_t size, size_t& at) {
  char32_t c = units[at++];
  if (isHighSurrogate(c) && at < size && isLowSurrogate(units[at])) c = combine(static_cast<char16_t>(c), units[at++]);
  return c;
}
inline char32_t nextCodePoint(std::u16string_view text, size_t& at) {
  return nextCodePoint(text.data(), text.size(), at);
}

// Writes `c` (at most kMaxCodePoint; a lone surrogate as itself) as one or
// two units at `out`; returns how many.
inline int encodeUtf16(char32_t c, char16_t* out) {
  if (c < 0x10000) {
    out[0] = static_cast<char16_t>(c);
    return 1;
  }
  SurrogatePair pair = split(c);
  out[0] = pair.high;
  out[1] = pair.low;
  return 2;
}
inline void appendUtf16(std::u16string& out, char32_t c) {
  char16_t units[2];
  out.append(units, static_cast<size_t>(encodeUtf16(c, units)));
}

// ---- UTF-8 ----

constexpr int kMaxUtf8Length = 4;

constexpr bool isUtf8Continuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The grammar, from the lead byte: the length of the sequence it begins and
// the range its second byte must lie in (Unicode's table of well-formed
// byte sequences, which leaves out overlong forms, surrogates and code
// points above U+10FFFF; the later bytes are any continuation byte).
// length: 1 for ASCII (no range), 2 to 4, 0 for a byte that begins nothing
// (a continuation byte, C0, C1, F5 to FF).
struct Utf8Lead {
  int length;
  uint8_t low, high;
};
namespace internal {
// The grammar as Unicode's table writes it.
constexpr Utf8Lead leadOf(uint8_t lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead < 0xC2) return {0, 0, 0};
  if (lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead <= 0xEF)
    return {3, static_cast<uint8_t>(lead == 0xE0 ? 0xA0 : 0x80), static_cast<uint8_t>(lead == 0xED ? 0x9F : 0xBF)};
  if (lead <= 0xF4)
    return {4, static_cast<uint8_t>(lead == 0xF0 ? 0x90 : 0x80), static_cast<uint8_t>(lead == 0xF4 ? 0x8F : 0xBF)};
  return {0, 0, 0};
}
// leadOf of every byte, made by the compiler from it, so that a step reads
// its lead's grammar with one load.
struct Utf8LeadTable {
  Utf8Lead entries[256];
};
constexpr Utf8LeadTable makeUtf8LeadTable() {
  Utf8LeadTable table{};
  for (int byte = 0; byte < 256; ++byte) table.entries[byte] = leadOf(static_cast<uint8_t>(byte));
  return table;
}
inline constexpr Utf8LeadTable kUtf8Leads = makeUtf8LeadTable();
}  // namespace internal

// The grammar of `lead`.
inline const Utf8Lead& utf8Lead(uint8_t lead) { return internal::kUtf8Leads.entries[lead]; }

enum class Utf8Result {
  kOk,         // `length` bytes are one well-formed sequence for codePoint
  kTruncated,  // all `length` (== available) bytes begin a well-formed
               // sequence that they do not complete: more input may
  kIllegal,    // the first `length` bytes (1 to 3) are a maximal ill-formed
               // subpart, which stands for one U+FFFD (Unicode's practice)
};
struct Utf8Step {
  Utf8Result result;
  int length;          // 1 <= length <= kMaxUtf8Length
  char32_t codePoint;  // kOk only; else 0
};

// One step of strict decoding at bytes[0], of which `available` (> 0) are
// there.
inline Utf8Step decodeUtf8(const uint8_t* bytes, size_t available) {
  uint8_t lead = bytes[0];
  if (lead < 0x80) return {Utf8Result::kOk, 1, lead};
  const Utf8Lead& grammar = utf8Lead(lead);
  int length = grammar.length;
  if (length == 0) return {Utf8Result::kIllegal, 1, 0};
  if (available < 2) return {Utf8Result::kTruncated, 1, 0};
  uint8_t second = bytes[1];
  if (second < grammar.low || second > grammar.high) return {Utf8Result::kIllegal, 1, 0};
  char32_t c = (lead & (0x7Fu >> length)) << 6 | (second & 0x3Fu);  // the lead's payload, then the second's
  for (int i = 2; i < length; ++i) {
    if (static_cast<size_t>(i) >= available) return {Utf8Result::kTruncated, i, 0};
    uint8_t byte = bytes[i];
    if (!isUtf8Continuation(byte)) return {Utf8Result::kIllegal, i, 0};
    c = c << 6 | (byte & 0x3Fu);
  }
  return {Utf8Result::kOk, length, c};
}

// Writes `c` (at most kMaxCodePoint) in UTF-8 at `out`; returns the count
// (1 to 4). A lone surrogate, which UTF-8 cannot hold, takes the three
// bytes of its value: a caller that must write well-formed text replaces
// it first.
inline int encodeUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// ---- whole texts ----

// Strict UTF-8 to UTF-16: false at the first sequence that is not
// well-formed (a truncated one included). `out` is cleared first and holds
// the units before the failure then.
bool utf8ToUtf16(std::string_view in, std::u16string& out);
// Whether `in` is well-formed UTF-8 throughout.
bool isUtf8(std::string_view in);

}  // namespace tool::unicode

#endif  // RYXTEXT_TOOL_UNICODE_H_
