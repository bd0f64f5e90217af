// io::BinaryAccessor and io::BinaryStreamAccessor: byte-level reads and
// writes with multi-byte values byte-reversed when byte swap is set (which
// makes the stream big-endian on this little-endian machine), over the
// caller's IStream for the UBJSON reader and writer.
#ifndef RYXTEXT_JSON_BINARY_ACCESSOR_H_
#define RYXTEXT_JSON_BINARY_ACCESSOR_H_

#include <ryxtext/core.h>
#include <string.h>

namespace ryx::io {

// A read of N bytes succeeds only when exactly N bytes arrive; a write only
// when all of them are taken.
// Thread safety: none; one reader or writer owns it.
class BinaryAccessor {
 public:
  virtual int32_t read(void* buffer, int32_t count) = 0;
  virtual int32_t write(const void* buffer, int32_t count) = 0;

  bool readExact(void* buffer, int32_t count) { return read(buffer, count) == count; }
  bool readInt16(int16_t* value) { return readSwapped(value); }
  bool readInt32(int32_t* value) { return readSwapped(value); }
  bool readInt64(int64_t* value) { return readSwapped(value); }
  bool writeInt64(int64_t value) {
    swap(&value);
    return write(&value, sizeof value) == static_cast<int32_t>(sizeof value);
  }

  // Reverses the bytes of a 2-, 4- or 8-byte value when byteSwap is set.
  template <class T>
  void swap(T* value) const {
    static_assert(sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
    if (!byteSwap) return;
    if constexpr (sizeof(T) == 2) {
      uint16_t bits;
      memcpy(&bits, value, 2);
      bits = __builtin_bswap16(bits);
      memcpy(value, &bits, 2);
    } else if constexpr (sizeof(T) == 4) {
      uint32_t bits;
      memcpy(&bits, value, 4);
      bits = __builtin_bswap32(bits);
      memcpy(value, &bits, 4);
    } else {
      uint64_t bits;
      memcpy(&bits, value, 8);
      bits = __builtin_bswap64(bits);
      memcpy(value, &bits, 8);
    }
  }

  int32_t byteSwap = 0;  // non-zero: multi-byte values are byte-reversed

 protected:
  BinaryAccessor() = default;
  ~BinaryAccessor() = default;
  BinaryAccessor(const BinaryAccessor&) = delete;
  BinaryAccessor& operator=(const BinaryAccessor&) = delete;

 private:
  template <class T>
  bool readSwapped(T* value) {
    if (!readExact(value, sizeof(T))) return false;
    swap(value);
    return true;
  }
};

// Reads and writes the caller's stream, which its owner holds.
// Thread safety: as BinaryAccessor.
class BinaryStreamAccessor final : public BinaryAccessor {
 public:
  BinaryStreamAccessor(IStream* stream, int32_t swap) : stream_(stream) { byteSwap = swap; }

  int32_t read(void* buffer, int32_t count) override { return stream_->read(buffer, count); }
  int32_t write(const void* buffer, int32_t count) override { return stream_->write(buffer, count); }

 private:
  IStream* stream_;
};

}  // namespace ryx::io

#endif  // RYXTEXT_JSON_BINARY_ACCESSOR_H_
