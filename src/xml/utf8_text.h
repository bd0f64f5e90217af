// UTF-8 from Expat to UTF-16: every name, value and piece of text the
// parser hands on. Expat's 8-bit build delivers well-formed UTF-8 whatever
// the input encoding (it decodes and checks the input itself), so the
// trusting decoder of codecs/utf8.h serves.
#ifndef RYXTEXT_XML_UTF8_TEXT_H_
#define RYXTEXT_XML_UTF8_TEXT_H_

#include <ryxtext/strings.h>
#include <stdint.h>

#include "codecs/utf8.h"

namespace ryx {

// A new string with the NUL-terminated UTF-8 `text` (null or empty: the
// shared empty string); `*ok` false when memory ran out.
String stringFromUtf8(const char* text, bool* ok);

}  // namespace ryx

#endif  // RYXTEXT_XML_UTF8_TEXT_H_
