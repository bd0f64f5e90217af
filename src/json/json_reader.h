// JsonReader: the reader behind JsonParse. It reads the caller's stream in
// 4096-byte blocks and reports the document to a HandlerAdapter, keeping
// the open containers on heap stacks of its own rather than recursing, so
// its use of the call stack does not grow with the nesting.
#ifndef RYXTEXT_JSON_JSON_READER_H_
#define RYXTEXT_JSON_JSON_READER_H_

#include <ryxtext/core.h>

#include "json/byte_builder.h"
#include "json/handler_adapter.h"
#include "json/open_containers.h"
#include "json/read_result.h"
#include "platform/byte_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ryx {

// One per parse, on the caller's stack (about 12 KiB besides the adapter).
// Invariants: 0 <= position_ <= count_ <= kBlockBytes; the byte at
// position_ is the current byte (the one lookahead).
// Thread safety: one parse.
class JsonReader {
 public:
  static constexpr int32_t kBlockBytes = 4096;

  // `stream` is held by the caller for the parse.
  JsonReader(IStream* stream, HandlerAdapter& handler) : stream_(stream), handler_(handler) {}
  JsonReader(const JsonReader&) = delete;
  JsonReader& operator=(const JsonReader&) = delete;

  // Reads one object or array; true when it was complete and every call
  // could be made.
  bool parse();
  // What the parse found (the reason of a failure and where).
  const ReadResult& result() const { return result_; }

 private:
  // The current byte; 0 at the end of input (a zero byte reads the same).
  int current() { return position_ < count_ ? buffer_[position_] : refill(); }
  // Moves past the current byte, which is not 0.
  void advance() { ++position_; }
  int refill();
  // The stream offset of the current byte.
  int64_t offset() const { return blockStart_ + position_; }
  // Notes a failure at the current byte; false.
  bool fail(int32_t reason) { return result_.fail(reason, offset()); }
  // The current byte does not continue the document, or the input ended.
  bool unexpected() {
    return fail(position_ < count_ || current() != 0 ? kJsonReadUnexpectedByte : kJsonReadUnexpectedEnd);
  }
  bool outOfMemory() { return fail(kJsonReadOutOfMemory); }
  // The root's closing bracket is the current byte: the document ends after it.
  bool finish() {
    result_.end = offset() + 1;
    return true;
  }
  // After a handler call: false (out of memory) when the call could not be made.
  bool delivered() {
    if (handler_.takeRepaired()) noteReplaced(offset());
    return !handler_.failed() || outOfMemory();
  }
  // Notes a text delivered with U+FFFD for what was at `where`.
  void noteReplaced(int64_t where) { result_.fail(kJsonReadReplaced, where); }  // noted, not a failure
  // A high surrogate escape (at highAt_) that no low one followed: U+FFFD.
  bool loneHigh(ByteBuilder& out) {
    noteReplaced(highAt_);
    return out.append("\xEF\xBF\xBD", 3);
  }
  void skipWhitespace() {
    // The common cases: nothing, the one space after a colon, or a line
    // break and the next line's indentation within the block.
    if (position_ >= count_) return skipWhitespaceSlow();
    unsigned char next = buffer_[position_];
    if (next > ' ') return;  // first: most calls find no white space
    if (next == ' ') {
      if (++position_ == count_) return skipWhitespaceSlow();
      next = buffer_[position_];
      if (next > ' ') return;
    }
    if (next == '\n') {
      const unsigned char* end = buffer_ + count_;
      const unsigned char* p = skipIndentation(buffer_ + position_ + 1, end);
      if (p != end && *p > ' ') {  // skipSpaces stops at end at the latest
        position_ = static_cast<int32_t>(p - buffer_);
        return;
      }
    }
    skipWhitespaceSlow();
  }
  void skipWhitespaceSlow();
  // The first byte in [p, end) that is not a space, or end: skipSpaces,
  // with a line's indentation of up to 32 spaces taken in one step.
  static const unsigned char* skipIndentation(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
    if (end - p >= 32) {
      const __m128i spaces = _mm_set1_epi8(' ');
      __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
      uint32_t others = ~(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, spaces))) |
                          static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, spaces))) << 16);
      if (others) return p + __builtin_ctz(others);
      p += 32;
    }
#endif
    return platform::skipSpaces(p, end);
  }

  // Each is called with the current byte on its first byte.
  bool open(bool object);
  bool close();
  bool readValue(Utf8View name, int first);
  // A string value: the current byte is its opening quotation mark.
  bool readStringValue(Utf8View name);
  // The member's name as a new entry of the name stack, stored in *name.
  // Inline for a name of up to 31 bytes without escapes whose 32 bytes from
  // the opening quotation mark on lie inside the block (most names).
  bool readName(Utf8View* name) {
#if defined(__SSE2__)
    const unsigned char* start = buffer_ + position_ + 1;
    if (buffer_ + count_ - start >= 32) {
      uint32_t mask = stopsIn(start);
      if (!mask) mask = stopsIn(start + 16) << 16;
      int32_t length = mask ? __builtin_ctz(mask) : 32;
      if (length < 32 && start[length] == '"' &&
          open_.names().pushCopy(reinterpret_cast<const char*>(start), length, name)) {
        position_ += length + 2;
        return true;
      }
    }
#endif
    return readNameSlowly(name);
  }
#if defined(__SSE2__)
  // One bit for each of the 16 bytes at p that is a quotation mark, a
  // backslash or a zero byte.
  static uint32_t stopsIn(const unsigned char* p) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('"')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\'))),
        _mm_cmpeq_epi8(chunk, _mm_setzero_si128()));
    return static_cast<uint32_t>(_mm_movemask_epi8(hits));
  }
#endif
  bool readNameSlowly(Utf8View* name);
  bool readString(ByteBuilder& out);
  bool readEscape(ByteBuilder& out, uint32_t* high);
  bool readKeyword(Utf8View name, int first);
  bool readNumber(Utf8View name);
  // A float inside the block that readNumber's one pass left: its whole
  // text by readDouble, else the general path.
  bool readFloatWhole(Utf8View name);
  bool readNumberSlowly(Utf8View name);
  bool readDigits(uint64_t* value, bool* overflow, int32_t* count);

  IStream* stream_;
  HandlerAdapter& handler_;
  int32_t count_ = 0;       // valid bytes in buffer_ (the last read's result)
  int32_t position_ = 0;    // the current byte's index
  int64_t blockStart_ = 0;  // stream offset of buffer_[0]
  ReadResult result_;
  int64_t highAt_ = 0;  // stream offset of the high surrogate escape waiting for its low half
  OpenContainers open_{handler_};
  ByteBuilder text_;  // the string value or number being read
  unsigned char buffer_[kBlockBytes];
};

}  // namespace ryx

#endif  // RYXTEXT_JSON_JSON_READER_H_
