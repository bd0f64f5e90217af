// FileStream: the tool's IStream over a C FILE*, so that the library's
// streaming objects can read a file or standard input and write standard
// output block by block.
#ifndef RYXTEXT_TOOL_FILE_STREAM_H_
#define RYXTEXT_TOOL_FILE_STREAM_H_

#include <ryxtext/caller_object.h>

#include <cstdio>

namespace tool {

// Reads or writes the FILE it is given; the FILE is not closed by the
// stream (the caller keeps owning it). A read or write that the C library
// reports as failed sets failed(). Not seekable.
// Thread safety: one thread at a time; the reference count is atomic.
class FileStream final : public CallerObject<IStream> {
 public:
  // A new stream with one reference for the caller, or null when memory
  // runs out. `file` must outlive the stream's last use.
  static FileStream* create(std::FILE* file);

  // Up to `size` bytes (fread); 0 at the end of the file or on an error.
  int32_t read(void* buffer, int32_t size) override;
  // All `size` bytes (fwrite), or fewer on an error.
  int32_t write(const void* buffer, int32_t size) override;
  // Bytes read or written through this stream so far.
  int64_t tell() override { return position_; }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }

  // Whether a read or write failed (not the end of the input).
  bool failed() const { return failed_; }

 private:
  explicit FileStream(std::FILE* file) : file_(file) {}

  std::FILE* file_;
  int64_t position_ = 0;
  bool failed_ = false;
};

}  // namespace tool

#endif  // RYXTEXT_TOOL_FILE_STREAM_H_
