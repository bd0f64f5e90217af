// Utf8Argument: a String argument's text as UTF-8 for the length of one
// call.
#ifndef RYXTEXT_REGEX_UTF8_ARGUMENT_H_
#define RYXTEXT_REGEX_UTF8_ARGUMENT_H_

#include <ryxtext/strings.h>
#include <stddef.h>

#include "codecs/utf8.h"
#include "core/inline_buffer.h"

namespace ryx {

// The conversion gets room for utf8::kMostBytesPerUnit bytes a unit and the
// NUL, sized once: inline when that is at most kInlineBytes, else a block
// of the library heap. The bytes are those of IString::toCString('UTF8')
// (an unpaired surrogate becomes U+FFFD), made by utf8::fromUtf16 without
// the call. Null or empty text gives the empty C string.
// Invariant: converted_ exactly when text() is the NUL-terminated result,
// bytes_ holding it and its NUL.
// Thread safety: a local of one call.
class Utf8Argument {
 public:
  static constexpr int32_t kInlineBytes = 2048;
  // The most units converted: their room and the NUL fit in an int32 count.
  static constexpr int32_t kMostUnits = (INT32_MAX - 1) / utf8::kMostBytesPerUnit;

  explicit Utf8Argument(const String* text);
  Utf8Argument(const Utf8Argument&) = delete;
  Utf8Argument& operator=(const Utf8Argument&) = delete;

  // The NUL-terminated UTF-8 text; null when it could not be made (no
  // memory, or too long).
  const char* text() const { return converted_ ? bytes_.data() : nullptr; }
  // Bytes before the NUL; 0 when text() is null.
  size_t length() const { return converted_ ? static_cast<size_t>(bytes_.count() - 1) : 0; }

 private:
  InlineBuffer<char, kInlineBytes, ExactGrowth<>> bytes_;
  bool converted_ = false;
};

}  // namespace ryx

#endif  // RYXTEXT_REGEX_UTF8_ARGUMENT_H_
