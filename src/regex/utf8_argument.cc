#include "regex/utf8_argument.h"

#include <string.h>

#include "codecs/utf8.h"
#include "core/heap.h"

namespace ryx {

Utf8Argument::Utf8Argument(const String* text) {
  int32_t units = text ? text->length() : 0;
  if (units == 0) {
    text_ = "";
    return;
  }
  if (units > kMostUnits) return;
  size_t room = utf8::kMostBytesPerUnit * static_cast<size_t>(units) + 1;
  char* out = inline_;
  if (room > kInlineBytes) {
    block_ = static_cast<char*>(heap::allocate(room));
    if (!block_) return;
    out = block_;
  }
  length_ = static_cast<size_t>(utf8::fromUtf16(text->text(), units, out));
  out[length_] = 0;
  text_ = out;
}

Utf8Argument::~Utf8Argument() { heap::free(block_); }

}  // namespace ryx
