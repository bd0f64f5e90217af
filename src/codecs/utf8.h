// UTF-8 and UTF-16 one to the other, for the readers and writers that hand
// text between byte parsers and strings. The rules are those of the string
// conversion of the platform layer: a malformed byte sequence is one
// U+FFFD per maximal subpart, an unpaired surrogate becomes U+FFFD (three
// bytes), a valid pair one four-byte sequence. Where a caller's input is
// known to be well-formed there is a decoder that trusts it (below).
#ifndef RYXTEXT_CODECS_UTF8_H_
#define RYXTEXT_CODECS_UTF8_H_

#include <stdint.h>

namespace ryx::utf8 {

constexpr uint32_t kReplacement = 0xFFFD;

// Writes the UTF-8 form of `codePoint` (at most U+10FFFF, surrogates
// included as three bytes) to out; returns the byte count, 1 to 4.
int32_t encode(uint32_t codePoint, char* out);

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
// byte nothing, so that the count is never exceeded.
int32_t utf16LengthOf(const char* bytes, int32_t length);
int32_t decodeTrusted(const char* bytes, int32_t length, char16_t* out);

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

}  // namespace ryx::utf8

#endif  // RYXTEXT_CODECS_UTF8_H_
