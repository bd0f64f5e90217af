#include "translation/mo_catalog.h"

#include <string.h>

#include "core/heap.h"

namespace ryx {
namespace {

constexpr uint32_t kMagic = 0x950412DE;
constexpr uint32_t kMagicSwapped = 0xDE120495;
constexpr size_t kHeaderBytes = 28;
// The first block the reading takes; it doubles as bytes keep arriving, so
// the memory taken is at most twice what the stream holds (plus this).
constexpr size_t kFirstBlock = 4096;
// Offsets and lengths are 32-bit words: no string can end beyond 2^33
// bytes from the catalog's start, so a stream longer than that is no
// catalog (and is not read further).
constexpr size_t kMaxBytes = size_t{1} << 33;

uint32_t swap(uint32_t value) { return __builtin_bswap32(value); }

}  // namespace

MoCatalog::~MoCatalog() { heap::free(bytes_); }

uint32_t MoCatalog::word(size_t offset) const {
  uint32_t value;
  memcpy(&value, bytes_ + offset, 4);  // little-endian host
  return swapped_ ? swap(value) : value;
}

MoCatalog::Piece MoCatalog::piece(size_t table, uint32_t i) const {
  size_t descriptor = table + 8 * static_cast<size_t>(i);
  return {bytes_ + word(descriptor + 4), word(descriptor)};
}

bool MoCatalog::checkTable(uint64_t table, uint64_t& stringBytes) const {
  if (table + 8 * static_cast<uint64_t>(count_) > size_) return false;
  for (uint32_t i = 0; i < count_; ++i) {
    uint64_t descriptor = table + 8 * static_cast<uint64_t>(i);
    uint64_t length = word(descriptor), offset = word(descriptor + 4);
    // In 64 bits, so length + 1 cannot wrap; the NUL must be there too.
    if (offset + length + 1 > size_) return false;
    stringBytes += length + 1;
  }
  return true;
}

tresult MoCatalog::read(IStream* stream) {
  if (!stream || !stream->isSeekable()) return kInvalidArgument;
  // The catalog starts where the stream stands: no seek, and its offsets
  // count from the first byte read here.
  size_t capacity = 0;
  for (;;) {
    if (size_ == capacity) {
      if (capacity >= kMaxBytes) return kResultFailed;  // more than any offset can reach
      size_t grown = capacity == 0 ? kFirstBlock : 2 * capacity;
      void* block = heap::resize(bytes_, grown);
      if (!block) return kOutOfMemory;
      bytes_ = static_cast<char*>(block);
      capacity = grown;
    }
    // The header first, on its own: a stream that is no catalog is refused
    // after 28 bytes, not read to its end.
    size_t room = (size_ < kHeaderBytes ? kHeaderBytes : capacity) - size_;
    int32_t ask = room > 0x40000000 ? 0x40000000 : static_cast<int32_t>(room);
    int32_t got = stream->read(bytes_ + size_, ask);
    if (got <= 0) break;  // the end, or a failure: what was read is all there is
    size_ += static_cast<size_t>(got > ask ? ask : got);
    if (size_ == kHeaderBytes && !checkMagic()) return kResultFailed;
  }

  if (size_ < kHeaderBytes || !checkMagic()) return kResultFailed;
  uint32_t count = word(8);
  uint64_t sources = word(12), translations = word(16);
  count_ = count;
  uint64_t stringBytes = 0;
  if (!checkTable(sources, stringBytes) || !checkTable(translations, stringBytes) ||
      stringBytes > kStringShare * static_cast<uint64_t>(size_)) {
    count_ = 0;
    return kResultFailed;
  }
  sources_ = static_cast<size_t>(sources);
  translations_ = static_cast<size_t>(translations);
  return kResultOk;
}

bool MoCatalog::checkMagic() {
  uint32_t magic;
  memcpy(&magic, bytes_, 4);
  swapped_ = magic == kMagicSwapped;
  return swapped_ || magic == kMagic;
}

}  // namespace ryx
