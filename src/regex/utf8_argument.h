// Utf8Argument: a String argument's text as UTF-8 for the length of one
// call.
#ifndef RYXTEXT_REGEX_UTF8_ARGUMENT_H_
#define RYXTEXT_REGEX_UTF8_ARGUMENT_H_

#include <ryxtext/strings.h>
#include <stddef.h>

#include "codecs/utf8.h"

namespace ryx {

// The conversion gets room for utf8::kMostBytesPerUnit bytes a unit and the
// NUL, counted in 64 bits: on the stack when that is at most kInlineBytes, else on the library
// heap. The bytes are those of IString::toCString('UTF8') (an unpaired
// surrogate becomes U+FFFD), made by utf8::fromUtf16 without the call.
// Null or empty text gives the empty C string.
// Invariant: text() is null exactly when the conversion failed.
// Thread safety: a local of one call.
class Utf8Argument {
 public:
  static constexpr size_t kInlineBytes = 2048;
  // The most units converted: the room must fit in an int32 count.
  static constexpr int32_t kMostUnits = (INT32_MAX - 1) / utf8::kMostBytesPerUnit;

  explicit Utf8Argument(const String* text);
  ~Utf8Argument();
  Utf8Argument(const Utf8Argument&) = delete;
  Utf8Argument& operator=(const Utf8Argument&) = delete;

  // The NUL-terminated UTF-8 text; null when it could not be made (no
  // memory, or too long).
  const char* text() const { return text_; }
  // Bytes before the NUL; 0 when text() is null.
  size_t length() const { return length_; }

 private:
  const char* text_ = nullptr;
  size_t length_ = 0;
  char* block_ = nullptr;  // heap room, when the inline room is too small
  char inline_[kInlineBytes];
};

}  // namespace ryx

#endif  // RYXTEXT_REGEX_UTF8_ARGUMENT_H_
