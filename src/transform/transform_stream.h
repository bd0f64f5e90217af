// The transform stream: an IStream that runs an IDataTransformer between a
// caller's stream and whoever reads or writes it, in one of two classes by
// direction.
#ifndef RYXTEXT_TRANSFORM_TRANSFORM_STREAM_H_
#define RYXTEXT_TRANSFORM_TRANSFORM_STREAM_H_

#include <ryxtext/transform.h>

#include "core/object.h"

namespace ryx {

// The buffer and transformer that both directions keep.
// Thread safety: as the stream that holds it.
class TransformStreamState {
 protected:
  TransformStreamState() = default;
  ~TransformStreamState();
  // Retains both, asks the transformer for its buffer sizes, allocates the
  // buffer of `capacity` (the input size when reading, the output size
  // when writing) and opens the transformer. False leaves nothing held.
  bool start(IStream* stream, IDataTransformer* transformer, bool writing);

  // stream_ before transformer_: the transformer is released first, as it
  // was opened last.
  RefPtr<IStream> stream_;                // source or target
  RefPtr<IDataTransformer> transformer_;  // never null once started
  int64_t position_ = 0;                  // bytes handed out (reading) or consumed (writing)
  TransformBuffers buffers_{};            // the record passed to every transform call
  uint8_t* buffer_ = nullptr;             // owned; the transformer's input (reading) or output (writing)
  int32_t capacity_ = 0;                  // bytes at buffer_, > 0 once started
};

// Hands out the transformer's output of what it reads from the source.
// Invariant: 0 <= start_, 0 <= fill_, start_ + fill_ <= capacity_; the
// unconsumed input is buffer_[start_, start_ + fill_).
// Thread safety: one thread at a time; only the reference count is atomic.
class ReadingTransformStream final : public ObjectImpl<IStream>, private TransformStreamState {
 public:
  // A stream with one reference, or null (memory, null argument, open failed).
  static ReadingTransformStream* create(IStream* stream, IDataTransformer* transformer);

  int32_t read(void* data, int32_t size) override;
  int32_t write(const void*, int32_t) override { return -1; }
  int64_t tell() override { return position_; }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }

 private:
  ReadingTransformStream() = default;
  ~ReadingTransformStream() override;
  // Reads from the source into the free end of buffer_; false when nothing
  // came (the end, now recorded in buffers_.finish, or no room).
  bool refill();
  // One transform call from the unconsumed input into `out`, dropping
  // what it consumed.
  tresult run(uint8_t* out, uint32_t room, int32_t* consumed, int32_t* produced);

  int32_t start_ = 0;  // offset of the first unconsumed byte in buffer_
  int32_t fill_ = 0;   // bytes from start_ not yet consumed
  // Output made for a read too small to take it; handed out first.
  // Invariant: 0 <= spillAt_ <= spillCount_ <= sizeof spill_.
  uint8_t spill_[64];
  int32_t spillAt_ = 0;
  int32_t spillCount_ = 0;
  // A transform call failed: once the output made before it is handed out,
  // every read returns -1, so that damage never looks like the clean end.
  bool failed_ = false;
};

// Passes what is written through the transformer into the target stream.
// Answers IStream and ITransformStream at the same pointer (the
// InterfaceExtends trait of ITransformStream, ryxtext/core.h).
// Invariant: buffers_.output == buffer_ and buffers_.outputSize == capacity_.
// Thread safety: one thread at a time; only the reference count is atomic.
class WritingTransformStream final : public ObjectImpl<ITransformStream>, private TransformStreamState {
 public:
  static WritingTransformStream* create(IStream* stream, IDataTransformer* transformer);

  int32_t read(void*, int32_t) override { return -1; }
  int32_t write(const void* data, int32_t size) override;
  int64_t tell() override { return position_; }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }
  tresult setTargetStream(IStream* target) override;
  tresult flush() override;

  // For a writer that makes the transformer's output itself (the text
  // streamer encodes UTF-16 straight into UTF-8 or UTF-16 bytes by the
  // encoder's rules): passes `size` bytes, the transformer's output of
  // `consumed` input bytes, on to the target as write would, in one target
  // write. position grows by consumed; false when the target took fewer.
  bool writeTransformed(const uint8_t* bytes, int32_t size, int32_t consumed);

 private:
  WritingTransformStream() = default;
  ~WritingTransformStream() override;
  // Writes `size` bytes from `bytes` (buffer_ unless given) to the target;
  // false (and the sticky short-write mark set) when the target took fewer
  // or there is none.
  bool passOn(int32_t size, const uint8_t* bytes = nullptr);

  bool writeFailed_ = false;  // a target write fell short since the last flush
};

}  // namespace ryx

#endif  // RYXTEXT_TRANSFORM_TRANSFORM_STREAM_H_
