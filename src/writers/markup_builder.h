// MarkupBuilder: gathers the pieces of one piece of markup in a buffer on
// the stack and appends them to a String value a block at a time, so that a
// formatter's many small appends cost few string operations.
#ifndef RYXTEXT_WRITERS_MARKUP_BUILDER_H_
#define RYXTEXT_WRITERS_MARKUP_BUILDER_H_

#include <ryxtext/strings.h>

namespace ryx {

// Appends to `out`; the first failure sticks: later appends do nothing and
// finish() empties `out` and reports kOutOfMemory.
// Thread safety: one thread; the builder lives for one formatting call.
class MarkupBuilder {
 public:
  static constexpr int32_t kBufferUnits = 512;

  explicit MarkupBuilder(String& out) : out_(out) {}
  MarkupBuilder(const MarkupBuilder&) = delete;
  MarkupBuilder& operator=(const MarkupBuilder&) = delete;

  // ASCII text (each byte one unit).
  void append(const char* ascii) {
    for (; *ascii; ++ascii) put(static_cast<char16_t>(*ascii));
  }
  void append(char16_t unit) { put(unit); }
  // `count` units (negative: up to the NUL; null: nothing).
  void append(const char16_t* units, int32_t count);
  void append(const String& text) { append(text.text(), -1); }
  // The value in decimal, with a "-" when negative and no leading zeros.
  void appendNumber(int64_t value);
  // The text as the value of a double-quoted attribute: "&", "\"", "<" and
  // ">" become the references amp, quot, lt and gt and "'" the reference
  // #39, so outside text can neither end the attribute nor open a tag.
  void appendAttributeValue(const String& text);
  // Records a failure of the caller's own (an escaper that ran out of
  // memory): finish() then reports it.
  void fail() { failed_ = true; }

  // Appends what the buffer still holds. kResultOk, or kOutOfMemory with
  // `out` emptied when any append failed.
  tresult finish();

 private:
  void put(char16_t unit) {
    if (count_ == kBufferUnits) flush();
    buffer_[count_++] = unit;
  }
  void flush();

  String& out_;
  char16_t buffer_[kBufferUnits];
  int32_t count_ = 0;  // units waiting in buffer_
  bool failed_ = false;
};

}  // namespace ryx

#endif  // RYXTEXT_WRITERS_MARKUP_BUILDER_H_
