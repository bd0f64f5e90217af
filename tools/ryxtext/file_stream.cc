/*
 * Maps stream reads and writes onto fread and fwrite, counting the bytes moved and keeping a
 * failure flag that stays set once raised.
 */
#include "file_stream.h"

#include <new>

namespace tool {

FileStream* FileStream::create(std::FILE* file) { return new (std::nothrow) FileStream(file); }

int32_t FileStream::read(void* buffer, int32_t size) {
  if (!buffer || size <= 0) return 0;
  size_t n = std::fread(buffer, 1, static_cast<size_t>(size), file_);
  // A short read is normal at the end of the file, so ferror has to decide; a short write is a
  // failure by itself.
  if (n < static_cast<size_t>(size) && std::ferror(file_)) failed_ = true;
  position_ += static_cast<int64_t>(n);
  return static_cast<int32_t>(n);
}

int32_t FileStream::write(const void* buffer, int32_t size) {
  if (!buffer || size <= 0) return 0;
  size_t n = std::fwrite(buffer, 1, static_cast<size_t>(size), file_);
  if (n < static_cast<size_t>(size)) failed_ = true;
  position_ += static_cast<int64_t>(n);
  return static_cast<int32_t>(n);
}

}  // namespace tool
