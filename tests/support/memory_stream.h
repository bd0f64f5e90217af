// MemoryStream: an IStream and IMemoryStream over bytes in memory, for
// tests. It can hand out at most `maxChunk` bytes per read or write (1 forces
// short reads) and fail after a given number of bytes has been written or
// read, to show what the library does with a stream that stops taking data.
#ifndef RYXTEXT_TESTS_SUPPORT_MEMORY_STREAM_H_
#define RYXTEXT_TESTS_SUPPORT_MEMORY_STREAM_H_

#include <ryxtext/caller_object.h>

#include <string>
#include <string_view>

namespace testing_support {

// Thread safety: one thread at a time; only the reference count is atomic.
class MemoryStream final : public CallerObject<IMemoryStream> {
 public:
  // A new stream with one reference, reading `content` from the start.
  static MemoryStream* create(std::string_view content = {});

  int32_t read(void* buffer, int32_t size) override;
  int32_t write(const void* buffer, int32_t size) override;
  int64_t tell() override { return position_; }
  bool isSeekable() override { return seekable_; }
  int64_t seek(int64_t position, int32_t mode) override;
  void* getBuffer() override { return bytes_.data(); }
  int32_t getBufferSize() override { return static_cast<int32_t>(bytes_.size()); }

  // At most this many bytes per read or write call (0: no limit).
  void setMaxChunk(int32_t bytes) { maxChunk_ = bytes; }
  // After this many bytes in total have been read or written, every further
  // read returns -1 and every write takes nothing (-1: never fail).
  void setFailAfter(int64_t bytes) { failAfter_ = bytes; }
  void setSeekable(bool seekable) { seekable_ = seekable; }

  const std::string& bytes() const { return bytes_; }
  int32_t references() const { return static_cast<int32_t>(count()); }

 private:
  explicit MemoryStream(std::string_view content) : bytes_(content) {}
  int32_t limit(int32_t size) const;

  std::string bytes_;
  int64_t position_ = 0;
  int64_t transferred_ = 0;
  int32_t maxChunk_ = 0;
  int64_t failAfter_ = -1;
  bool seekable_ = true;
};

}  // namespace testing_support

#endif  // RYXTEXT_TESTS_SUPPORT_MEMORY_STREAM_H_
