#include "json/text_writer.h"

namespace ryx::text {

bool TextWriter::appendSlow(const char* bytes, int32_t count) {
  while (count > 0) {
    // With 4090 bytes buffered and 10 to add, 6 complete the block and 4 start the next.
    int32_t room = kBlockBytes - fill_;
    int32_t piece = count < room ? count : room;
    memcpy(buffer_ + fill_, bytes, static_cast<size_t>(piece));
    fill_ += piece;
    bytes += piece;
    count -= piece;
    if (fill_ == kBlockBytes && !writeBlock()) return false;
  }
  return true;
}

bool TextWriter::writeBlock() {
  // A refused block ends the output: what the stream did not take is
  // dropped, and nothing after it is written.
  int32_t written = stream_->write(buffer_, fill_);
  fill_ = 0;
  return failure_.check(written == kBlockBytes);
}

bool TextWriter::writeIndentation() {
  if (compact_) return true;
  static const char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
  static const char kSpaces[] = "                                                                ";
  const char* unit = indentWidth_ ? kSpaces : kTabs;
  const int32_t most = indentWidth_ ? static_cast<int32_t>(sizeof kSpaces - 1) : static_cast<int32_t>(sizeof kTabs - 1);
  int64_t total = static_cast<int64_t>(level_) * (indentWidth_ ? indentWidth_ : 1);
  for (int64_t left = total; left > 0; left -= most) {
    if (!append(unit, left < most ? static_cast<int32_t>(left) : most)) return false;
  }
  return failure_.ok();
}

bool TextWriter::flush() {
  if (failure_.failed()) return false;
  if (fill_ == 0) return true;
  bool whole = stream_->write(buffer_, fill_) == fill_;
  fill_ = 0;
  return failure_.check(whole);
}

}  // namespace ryx::text
