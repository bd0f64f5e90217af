#include "file_stream.h"

#include <new>

namespace tool {

FileStream* FileStream::create(std::FILE* file) { return new (std::nothrow) FileStream(file); }

tresult FileStream::queryInterface(const UID& iid, void** out) {
  if (!out) return kInvalidArgument;
  if (iid == IUnknown::iid || iid == IStream::iid) {
    *out = static_cast<IStream*>(this);
    retain();
    return kResultOk;
  }
  *out = nullptr;
  return kNoInterface;
}

uint32_t FileStream::retain() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t FileStream::release() {
  uint32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

int32_t FileStream::read(void* buffer, int32_t size) {
  if (!buffer || size <= 0) return 0;
  size_t n = std::fread(buffer, 1, static_cast<size_t>(size), file_);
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
