#include "json_input.h"

#include <algorithm>
#include <cstring>

#include "unicode.h"

namespace tool {

JsonInput::JsonInput(std::FILE* file, bool exactReads) : file_(file), exactReads_(exactReads) {
  blocks_[0].reset(new unsigned char[kBlock]);
  blocks_[1].reset(new unsigned char[kBlock]);
}

JsonInput::JsonInput(const std::string& bytes, bool exactReads) : exactReads_(exactReads) {
  blocks_[0].reset(new unsigned char[bytes.size() + 1]);
  blocks_[1].reset(new unsigned char[1]);
  std::memcpy(blocks_[0].get(), bytes.data(), bytes.size());
  filled_ = bytes.size();
}

JsonInput::Position JsonInput::advanced(Position from, const unsigned char* bytes, size_t count) {
  // Lines by their line feeds; the column from the last one on.
  const unsigned char* end = bytes + count;
  const unsigned char* lineStart = bytes;
  for (const unsigned char* p = bytes; (p = static_cast<const unsigned char*>(std::memchr(p, '\n', end - p)));) {
    ++from.line;
    from.column = 0;
    lineStart = ++p;
  }
  for (const unsigned char* p = lineStart; p < end; ++p) from.column += !unicode::isUtf8Continuation(*p);
  return from;
}

bool JsonInput::refill() {
  if (!file_ || next_ < filled_) return next_ < filled_;
  // The current block becomes the previous one.
  prevLine_ = curLine_;
  curLine_ = advanced(curLine_, block(cur_), filled_);
  prevFilled_ = filled_;
  curStart_ += static_cast<int64_t>(filled_);
  cur_ ^= 1;
  filled_ = std::fread(blocks_[cur_].get(), 1, kBlock, file_);
  next_ = 0;
  if (filled_ == 0 && std::ferror(file_)) failed_ = true;
  return filled_ > 0;
}

int32_t JsonInput::read(void* buffer, int32_t size) {
  if (!buffer || size <= 0) return 0;
  unsigned char* out = static_cast<unsigned char*>(buffer);
  size_t given = 0;
  while (given < static_cast<size_t>(size)) {
    if (next_ == filled_) {
      // JSON reads end at the block's end: a position the reader reports
      // then always lies in the current block.
      if (given > 0 && !exactReads_) break;
      if (!refill()) break;
    }
    size_t n = std::min(static_cast<size_t>(size) - given, filled_ - next_);
    std::memcpy(out + given, block(cur_) + next_, n);
    next_ += n;
    given += n;
  }
  return static_cast<int32_t>(given);
}

bool JsonInput::rewindTo(int64_t offset) {
  if (offset < curStart_ || offset > curStart_ + static_cast<int64_t>(next_)) return false;
  next_ = static_cast<size_t>(offset - curStart_);
  return true;
}

bool JsonInput::skipWhitespace() {
  for (;;) {
    while (next_ < filled_) {
      unsigned char c = block(cur_)[next_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
      ++next_;
    }
    if (!refill()) return true;
  }
}

int JsonInput::byteAt(int64_t offset) const {
  if (offset >= curStart_ && offset < curStart_ + static_cast<int64_t>(filled_)) return block(cur_)[offset - curStart_];
  int64_t prevStart = curStart_ - static_cast<int64_t>(prevFilled_);
  if (offset >= prevStart && offset < curStart_) return block(cur_ ^ 1)[offset - prevStart];
  return -1;
}

std::string JsonInput::where(int64_t offset) const {
  Position at;
  if (offset >= curStart_) {
    size_t count = std::min(static_cast<size_t>(offset - curStart_), filled_);
    at = advanced(curLine_, block(cur_), count);
  } else {
    int64_t prevStart = curStart_ - static_cast<int64_t>(prevFilled_);
    size_t count = offset > prevStart ? static_cast<size_t>(offset - prevStart) : 0;
    at = advanced(prevLine_, block(cur_ ^ 1), count);
  }
  return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column + 1) + " (byte offset " +
         std::to_string(offset) + ")";
}

}  // namespace tool
