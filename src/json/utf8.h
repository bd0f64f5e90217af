// UTF-8 for the readers and writers: code point encoding, the check and
// repair of byte texts (malformed sequences become U+FFFD exactly as the
// string conversion of the platform layer turns them into units, one per
// maximal subpart), and UTF-16 to UTF-8 (a lone surrogate becomes U+FFFD).
#ifndef RYXTEXT_JSON_UTF8_H_
#define RYXTEXT_JSON_UTF8_H_

#include <stdint.h>

#include "json/byte_builder.h"

namespace ryx::utf8 {

constexpr uint32_t kReplacement = 0xFFFD;

// Writes the UTF-8 form of `codePoint` (at most U+10FFFF, surrogates
// included as three bytes) to out; returns the byte count, 1 to 4.
int32_t encode(uint32_t codePoint, char* out);

// The length of the longest prefix of `bytes` that is well-formed UTF-8
// (no surrogates, no overlong forms, nothing above U+10FFFF).
int32_t validPrefix(const char* bytes, int32_t length);

// Appends `bytes` with each maximal ill-formed subpart replaced by U+FFFD;
// false when memory is refused.
bool appendRepaired(ByteBuilder& out, const char* bytes, int32_t length);

// Decodes well-formed UTF-8 into `out` (room for `length` units, which is
// always enough); returns the units written, or -1 when the bytes are not
// well-formed (out is then undefined).
int32_t decodeToUtf16(const char* bytes, int32_t length, char16_t* out);

// Appends the UTF-8 form of `count` UTF-16 units; false when memory is
// refused.
bool appendUtf16(ByteBuilder& out, const char16_t* units, int32_t count);

}  // namespace ryx::utf8

#endif  // RYXTEXT_JSON_UTF8_H_
