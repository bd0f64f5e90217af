// The UTF-8 helpers of codecs/utf8.h over the readers' and writers' byte
// builder: the repair of byte texts and UTF-16 to UTF-8, appended.
#ifndef RYXTEXT_JSON_UTF8_H_
#define RYXTEXT_JSON_UTF8_H_

#include <stdint.h>

#include "codecs/utf8.h"
#include "json/byte_builder.h"

namespace ryx::utf8 {

// Appends `bytes` with each maximal ill-formed subpart replaced by U+FFFD
// (as the string conversion of the platform layer turns them into units);
// false when memory is refused.
bool appendRepaired(ByteBuilder& out, const char* bytes, int32_t length);

// Appends the UTF-8 form of `count` UTF-16 units (fromUtf16); false when
// memory is refused.
bool appendUtf16(ByteBuilder& out, const char16_t* units, int32_t count);

}  // namespace ryx::utf8

#endif  // RYXTEXT_JSON_UTF8_H_
