// BytesStream: an IStream that reads a byte string held elsewhere without
// copying it (a bench makes one per iteration over a whole document) and
// collects what is written in a string of its own.
#ifndef RYXTEXT_BENCH_SUPPORT_BYTES_STREAM_H_
#define RYXTEXT_BENCH_SUPPORT_BYTES_STREAM_H_

#include <ryxtext/caller_object.h>

#include <cstring>
#include <string>

// Thread safety: one thread at a time; only the reference count is atomic.
class BytesStream final : public CallerObject<IStream> {
 public:
  // Reads `input` (null: nothing to read), which must outlive the stream.
  explicit BytesStream(const std::string* input) : input_(input) {}
  int32_t read(void* buffer, int32_t size) override {
    size_t left = input_ ? input_->size() - position_ : 0;
    size_t n = left < static_cast<size_t>(size) ? left : static_cast<size_t>(size);
    if (n) std::memcpy(buffer, input_->data() + position_, n);
    position_ += n;
    return static_cast<int32_t>(n);
  }
  int32_t write(const void* buffer, int32_t size) override {
    written.append(static_cast<const char*>(buffer), static_cast<size_t>(size));
    return size;
  }
  int64_t tell() override { return static_cast<int64_t>(position_); }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }
  // Reads from the start again and forgets what was written.
  void rewind() {
    position_ = 0;
    written.clear();
  }

  std::string written;  // every byte written, in order

 private:
  const std::string* input_;
  size_t position_ = 0;
};

#endif  // RYXTEXT_BENCH_SUPPORT_BYTES_STREAM_H_
