// UTF-8 from Expat to UTF-16: every name, value and piece of text the
// parser hands on. Expat's 8-bit build delivers well-formed UTF-8 whatever
// the input encoding (it decodes and checks the input itself).
#ifndef RYXTEXT_XML_UTF8_TEXT_H_
#define RYXTEXT_XML_UTF8_TEXT_H_

#include <ryxtext/strings.h>
#include <stdint.h>

namespace ryx {

// The UTF-16 units that `length` bytes of UTF-8 take (a 4-byte sequence
// takes two).
int32_t utf16LengthOf(const char* text, int32_t length);

// Writes the units of `length` bytes of UTF-8 to `out`, which has room for
// utf16LengthOf units; returns their count. A truncated sequence (which
// Expat never delivers) becomes U+FFFD, a stray continuation byte nothing.
int32_t utf8ToUtf16(const char* text, int32_t length, char16_t* out);

// A new string with the NUL-terminated UTF-8 `text` (null or empty: the
// shared empty string); `*ok` false when memory ran out.
String stringFromUtf8(const char* text, bool* ok);

}  // namespace ryx

#endif  // RYXTEXT_XML_UTF8_TEXT_H_
