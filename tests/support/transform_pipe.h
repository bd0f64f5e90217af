// Transform pipes for tests: a transformer run through a transform stream
// over a MemoryStream, writing (WritePipe: bytes in, the target's bytes
// out) or reading (ReadPipe: a source's bytes in, what the stream hands
// out). Each pipe owns its stream and MemoryStream and releases them; the
// transformer is the caller's (the stream keeps its own reference).
#ifndef RYXTEXT_TESTS_SUPPORT_TRANSFORM_PIPE_H_
#define RYXTEXT_TESTS_SUPPORT_TRANSFORM_PIPE_H_

#include <gtest/gtest.h>
#include <ryxtext/transform.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "support/memory_stream.h"

namespace testing_support {

// Everything `stream` hands out, in reads of `chunk` bytes, until a read
// gives 0 or less; no read may hand out more than it was asked for, and a
// stream that never ends fails the test.
inline std::string readAll(IStream* stream, int32_t chunk) {
  std::string result;
  if (!stream) return result;
  std::vector<char> buffer(static_cast<size_t>(chunk));
  for (int guard = 0; guard < 10000000; ++guard) {
    int32_t n = stream->read(buffer.data(), chunk);
    if (n <= 0) return result;
    EXPECT_LE(n, chunk);
    result.append(buffer.data(), static_cast<size_t>(std::min(n, chunk)));
  }
  ADD_FAILURE() << "read never ended";
  return result;
}

// Thread safety: one thread.
class WritePipe {
 public:
  // A writing stream running `transformer` into a new, empty target; the
  // stream is null when CreateTransformStream refuses.
  explicit WritePipe(IDataTransformer* transformer) : target_(MemoryStream::create()) {
    stream_ = CreateTransformStream(target_, transformer, kTransformStreamWrite);
  }
  ~WritePipe() {
    if (stream_) stream_->release();
    target_->release();
  }
  WritePipe(const WritePipe&) = delete;
  WritePipe& operator=(const WritePipe&) = delete;

  IStream* stream() const { return stream_; }
  MemoryStream* target() const { return target_; }

  // Writes `bytes` in pieces of `chunk` (0: at once); the bytes the stream
  // took, up to its first short write.
  size_t write(std::string_view bytes, size_t chunk = 0) {
    size_t taken = 0;
    while (stream_ && taken < bytes.size()) {
      size_t piece = chunk == 0 ? bytes.size() - taken : std::min(chunk, bytes.size() - taken);
      int32_t n = stream_->write(bytes.data() + taken, static_cast<int32_t>(piece));
      if (n > 0) taken += static_cast<size_t>(n);
      if (n != static_cast<int32_t>(piece)) break;
    }
    return taken;
  }
  // The stream's flush (through ITransformStream).
  tresult flush() {
    ITransformStream* transform = nullptr;
    if (!stream_ || stream_->queryInterface(ITransformStream::iid, reinterpret_cast<void**>(&transform)) != kResultOk)
      return kNoInterface;
    tresult result = transform->flush();
    transform->release();
    return result;
  }
  // Releases the stream, which drives the transformer to its end, and
  // returns every byte the target received.
  std::string finish() {
    if (stream_) stream_->release();
    stream_ = nullptr;
    return target_->bytes();
  }

 private:
  MemoryStream* target_;
  IStream* stream_ = nullptr;
};

// Thread safety: one thread.
class ReadPipe {
 public:
  // A reading stream running `transformer` over a source holding `bytes`,
  // which hands out at most `sourceChunk` bytes per read (0: no limit); the
  // stream is null when CreateTransformStream refuses.
  ReadPipe(IDataTransformer* transformer, std::string_view bytes, int32_t sourceChunk = 0)
      : source_(MemoryStream::create(bytes)) {
    source_->setMaxChunk(sourceChunk);
    stream_ = CreateTransformStream(source_, transformer, kTransformStreamRead);
  }
  ~ReadPipe() {
    if (stream_) stream_->release();
    source_->release();
  }
  ReadPipe(const ReadPipe&) = delete;
  ReadPipe& operator=(const ReadPipe&) = delete;

  IStream* stream() const { return stream_; }
  MemoryStream* source() const { return source_; }

  // Everything the stream hands out, in reads of `chunk` bytes (readAll).
  std::string readAll(int32_t chunk) { return testing_support::readAll(stream_, chunk); }

 private:
  MemoryStream* source_;
  IStream* stream_ = nullptr;
};

}  // namespace testing_support

#endif  // RYXTEXT_TESTS_SUPPORT_TRANSFORM_PIPE_H_
