// The input of the json and ubjson commands: a FILE (or bytes in memory)
// read in 64 KiB blocks and handed to a reader as it asks, with the line of
// each block's start kept, so that a position the reader reports is turned
// into a line and column only when a message needs one.
#ifndef RYXTEXT_TOOL_JSON_INPUT_H_
#define RYXTEXT_TOOL_JSON_INPUT_H_

#include <ryxtext/caller_object.h>
#include <ryxtext/core.h>

#include <cstdio>
#include <memory>
#include <string>

namespace tool {

// Invariants: the current block holds the input bytes [curStart_, curStart_
// + filled_), of which next_ are handed out; the previous block holds the
// `prevFilled_` bytes before curStart_ (a position a reader reports lies in
// one of the two). curLine_ is the position of curStart_; prevLine_ of the
// previous block's start.
// Thread safety: one thread.
class JsonInput final : public CallerObject<IStream> {
 public:
  // `exactReads`: a read hands out all it is asked for unless the input
  // ends (UBJSON); else a read ends at a block's end (JSON, for which any
  // positive count is input).
  JsonInput(std::FILE* file, bool exactReads);
  // Over `bytes`, which the input copies.
  JsonInput(const std::string& bytes, bool exactReads);

  int32_t read(void* buffer, int32_t size) override;
  int32_t write(const void*, int32_t) override { return 0; }
  int64_t tell() override { return offset(); }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }

  // Bytes handed out (or skipped) so far.
  int64_t offset() const { return curStart_ + static_cast<int64_t>(next_); }
  // Whether reading failed (not the end of input).
  bool failed() const { return failed_; }

  // The next byte without taking it; -1 at the end of input.
  int peek() {
    if (next_ < filled_) return block(cur_)[next_];
    return refill() ? block(cur_)[next_] : -1;
  }
  void skip() { ++next_; }
  // The bytes of the current block not handed out yet (none at the end of
  // the block); take n of them with skip(n).
  const unsigned char* rest(size_t* count) const {
    *count = filled_ - next_;
    return block(cur_) + next_;
  }
  void skip(size_t n) { next_ += n; }
  // Makes `offset` (handed out already, within the current block) the
  // next byte to hand out; false when it is not in the current block.
  bool rewindTo(int64_t offset);
  // Skips white space (space, tab, line feed, carriage return); true when
  // the input ends after it.
  bool skipWhitespace();

  // The byte at `offset` when it is still held, else -1.
  int byteAt(int64_t offset) const;
  // "line L, column C (byte offset B)" of `offset` (columns count
  // characters: UTF-8 continuation bytes do not start one); offset must lie
  // in the current or previous block, or at the end of what was read.
  std::string where(int64_t offset) const;

 private:
  static constexpr size_t kBlock = 65536;
  struct Position {
    int64_t line = 1;    // 1-based
    int64_t column = 0;  // characters before this point on its line
  };

  const unsigned char* block(int which) const { return blocks_[which].get(); }
  bool refill();
  static Position advanced(Position from, const unsigned char* bytes, size_t count);

  std::FILE* file_ = nullptr;  // null: the input is the first block alone
  bool exactReads_;
  std::unique_ptr<unsigned char[]> blocks_[2];
  int cur_ = 0;  // blocks_[cur_] is current, the other the previous
  size_t filled_ = 0;
  size_t next_ = 0;
  size_t prevFilled_ = 0;
  int64_t curStart_ = 0;
  Position curLine_, prevLine_;
  bool failed_ = false;
};

}  // namespace tool

#endif  // RYXTEXT_TOOL_JSON_INPUT_H_
