/*
 * Keeps a stream's content in one string with a single position that reads, writes and seeks
 * share. Both transfer directions pass their size through limit() and add to one transferred_
 * total, so the failure budget covers reads and writes together.
 */
#include "support/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace testing_support {

MemoryStream* MemoryStream::create(std::string_view content) { return new MemoryStream(content); }

int32_t MemoryStream::limit(int32_t size) const {
  if (size < 0) return 0;
  if (maxChunk_ > 0) size = std::min(size, maxChunk_);
  // With failAfter_ at 10 and 7 bytes already moved, a request for 8 shrinks to 3, so the transfer
  // ends exactly on the budget.
  if (failAfter_ >= 0) size = static_cast<int32_t>(std::min<int64_t>(size, failAfter_ - transferred_));
  return size;
}

int32_t MemoryStream::read(void* buffer, int32_t size) {
  if (failAfter_ >= 0 && transferred_ >= failAfter_) return -1;
  int64_t available = static_cast<int64_t>(bytes_.size()) - position_;
  int32_t n = static_cast<int32_t>(std::min<int64_t>(limit(size), std::max<int64_t>(available, 0)));
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  transferred_ += n;
  return n;
}

int32_t MemoryStream::write(const void* buffer, int32_t size) {
  int32_t n = limit(size);
  if (n <= 0) return 0;
  // A seek may leave the position past the end. The gap is filled with zero bytes first, because
  // replace throws when its start lies beyond the size.
  if (position_ > static_cast<int64_t>(bytes_.size())) bytes_.resize(static_cast<size_t>(position_));
  // Overwrites what is there and appends the rest: 4 bytes written at position 3 of 5 replace 2
  // and grow the string to 7.
  bytes_.replace(static_cast<size_t>(position_), std::min<size_t>(n, bytes_.size() - position_),
                 static_cast<const char*>(buffer), static_cast<size_t>(n));
  position_ += n;
  transferred_ += n;
  return n;
}

int64_t MemoryStream::seek(int64_t position, int32_t mode) {
  if (!seekable_) return -1;
  int64_t base = mode == 0 ? 0 : mode == 1 ? position_ : static_cast<int64_t>(bytes_.size());
  int64_t target = base + position;
  if (target < 0) return -1;
  position_ = target;
  return position_;
}

}  // namespace testing_support
