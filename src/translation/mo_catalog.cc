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

bool MoCatalog::checkTable(uint64_t table) const {
  if (table + 8 * static_cast<uint64_t>(count_) > size_) return false;
  for (uint32_t i = 0; i < count_; ++i) {
    uint64_t descriptor = table + 8 * static_cast<uint64_t>(i);
    uint64_t length = word(descriptor), offset = word(descriptor + 4);
    // In 64 bits, so length + 1 cannot wrap; the NUL must be there too.
    if (offset + length + 1 > size_) return false;
  }
  return true;
}

tresult MoCatalog::read(IStream* stream) {
  if (!stream || !stream->isSeekable()) return kInvalidArgument;
  int64_t start = stream->tell();
  if (start < 0 || stream->seek(0, 0) != 0) return kResultFailed;

  size_t capacity = 0;
  for (;;) {
    if (size_ == capacity) {
      size_t grown = capacity == 0 ? kFirstBlock : 2 * capacity;
      void* block = heap::resize(bytes_, grown);
      if (!block) return kOutOfMemory;
      bytes_ = static_cast<char*>(block);
      capacity = grown;
    }
    size_t room = capacity - size_;
    int32_t ask = room > 0x40000000 ? 0x40000000 : static_cast<int32_t>(room);
    int32_t got = stream->read(bytes_ + size_, ask);
    if (got <= 0) break;  // the end, or a failure: what was read is all there is
    size_ += static_cast<size_t>(got > ask ? ask : got);
  }

  uint64_t header = static_cast<uint64_t>(start);
  if (header + kHeaderBytes > size_) return kResultFailed;
  uint32_t magic;
  memcpy(&magic, bytes_ + header, 4);
  if (magic == kMagicSwapped) {
    swapped_ = true;
  } else if (magic != kMagic) {
    return kResultFailed;
  }
  uint32_t count = word(header + 8);
  uint64_t sources = word(header + 12), translations = word(header + 16);
  count_ = count;
  if (!checkTable(sources) || !checkTable(translations)) {
    count_ = 0;
    return kResultFailed;
  }
  sources_ = static_cast<size_t>(sources);
  translations_ = static_cast<size_t>(translations);
  return kResultOk;
}

}  // namespace ryx
