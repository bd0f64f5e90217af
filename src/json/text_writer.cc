/*
 * Moves buffered text to the stream: full blocks leave during appends, and flush() sends the
 * partial remainder.
 */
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
  // Callers come here only with a full block, so any other count is a refusal.
  if (written != kBlockBytes) failed_ = true;
  return !failed_;
}

bool TextWriter::writeIndentation() {
  if (compact_) return true;
  static const char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
  constexpr int32_t kTabCount = sizeof kTabs - 1;
  for (int32_t left = level_; left > 0; left -= kTabCount) {
    if (!append(kTabs, left < kTabCount ? left : kTabCount)) return false;
  }
  return !failed_;
}

bool TextWriter::flush() {
  if (failed_) return false;
  // Nothing buffered means no stream call, so the destructor's flush after the outermost close
  // adds nothing.
  if (fill_ == 0) return true;
  int32_t written = stream_->write(buffer_, fill_);
  if (written != fill_) failed_ = true;
  fill_ = 0;
  return !failed_;
}

}  // namespace ryx::text
