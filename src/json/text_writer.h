// TextWriter: the buffered byte sink of the JSON writer. Bytes collect in a
// 4096-byte block that goes to the stream when full; flush() writes what is
// left. Once the stream refuses a write nothing more is written and every
// operation answers false.
#ifndef RYXTEXT_JSON_TEXT_WRITER_H_
#define RYXTEXT_JSON_TEXT_WRITER_H_

#include <ryxtext/core.h>
#include <string.h>

#include "core/sticky_failure.h"

namespace ryx::text {

// Invariant: 0 <= fill_ < kBlockBytes between operations; failure_ stays
// set once set. The stream is held by the object that owns the writer.
// Thread safety: none; one thread drives the writer.
class TextWriter {
 public:
  static constexpr int32_t kBlockBytes = 4096;
  // Past the block, room that an in-place writer's wide store may touch
  // beyond the bytes it counts (never more than this past its bound).
  static constexpr int32_t kSlackBytes = 16;

  TextWriter(IStream* stream, bool compact) : stream_(stream), compact_(compact) {}
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Appends `count` bytes, passing each full block to the stream; false
  // when a block write failed (now or before).
  bool append(const char* bytes, int32_t count) {
    if (failure_.failed()) return false;
    if (count < kBlockBytes - fill_) {
      // Most pieces are a few bytes: a loop beats a call to memcpy there.
      if (count <= 16) {
        for (int32_t i = 0; i < count; ++i) buffer_[fill_ + i] = bytes[i];
      } else {
        memcpy(buffer_ + fill_, bytes, static_cast<size_t>(count));
      }
      fill_ += count;
      return true;
    }
    return appendSlow(bytes, count);
  }
  bool appendByte(char byte) {
    if (failure_.failed()) return false;
    buffer_[fill_++] = byte;
    return fill_ < kBlockBytes || writeBlock();
  }
  // The text and, when `lineBreak` and not compact, "\r\n".
  bool writeText(const char* bytes, int32_t count, bool lineBreak) {
    return append(bytes, count) && (!lineBreak || writeLineBreak());
  }
  bool writeLineBreak() { return compact_ || append(lineEnd_, lineEndLength_); }
  // One indentation unit (a tab, or indentWidth_ spaces) per level, unless
  // compact.
  bool writeIndentation();
  // The line end ("\r\n" unless `lineFeed`) and the indentation unit (0:
  // a tab; 1 to 16 spaces).
  void setLineLayout(bool lineFeed, int32_t indentWidth) {
    lineEnd_ = lineFeed ? "\n" : "\r\n";
    lineEndLength_ = lineFeed ? 1 : 2;
    indentWidth_ = indentWidth;
  }
  // Writes the buffered bytes with one write call; false when the stream
  // did not take them all (or an earlier write failed).
  bool flush();

  // In-place writing, for a piece whose size has a known upper bound: where
  // its bytes go when at most `bound` of them still leave the block short of
  // full (so no block write falls inside the piece), else null and the piece
  // goes through append. 64-bit, so that a long text's worst case cannot
  // wrap. The caller writes at most `bound` bytes there, then commits.
  char* reserve(int64_t bound) { return !failure_.failed() && bound < kBlockBytes - fill_ ? buffer_ + fill_ : nullptr; }
  // Counts in the bytes written in place since reserve, up to `end`.
  void commit(const char* end) { fill_ = static_cast<int32_t>(end - buffer_); }
  // What writeLineBreak and writeIndentation append, written in place, and
  // their sizes (0 when compact).
  int32_t lineBreakBytes() const { return compact_ ? 0 : lineEndLength_; }
  int64_t indentationBytes() const {
    return compact_ ? 0 : static_cast<int64_t>(level_) * (indentWidth_ ? indentWidth_ : 1);
  }
  char* putLineBreak(char* out) const {
    if (compact_) return out;
    out[0] = lineEnd_[0];
    out[1] = lineEnd_[1];  // "\n" has its NUL there, not counted
    return out + lineEndLength_;
  }
  char* putIndentation(char* out) const {
    int64_t count = indentationBytes();
    char unit = indentWidth_ ? ' ' : '\t';
    for (int64_t i = 0; i < count; ++i) out[i] = unit;
    return out + count;
  }

  bool failed() const { return failure_.failed(); }
  bool compact() const { return compact_; }
  // Stops the writer as a refused write does; returns false.
  bool fail() { return failure_.fail(); }

 protected:
  int32_t level_ = 0;  // nesting depth, for the indentation

 private:
  bool appendSlow(const char* bytes, int32_t count);
  bool writeBlock();

  IStream* stream_;  // where full blocks go
  int32_t fill_ = 0;
  const char* lineEnd_ = "\r\n";
  int32_t lineEndLength_ = 2;
  int32_t indentWidth_ = 0;  // 0: a tab per level; else that many spaces
  bool compact_;
  StickyFailure failure_;
  char buffer_[kBlockBytes + kSlackBytes];
};

}  // namespace ryx::text

#endif  // RYXTEXT_JSON_TEXT_WRITER_H_
