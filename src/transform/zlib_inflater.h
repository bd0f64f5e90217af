// ZlibInflater: decompresses zlib, gzip or raw deflate data.
#ifndef RYXTEXT_TRANSFORM_ZLIB_INFLATER_H_
#define RYXTEXT_TRANSFORM_ZLIB_INFLATER_H_

#include "transform/zlib_transformer.h"

namespace ryx {

// inflate over the caller's buffers; finish is not needed, since the data
// carries its own end. After the stream end it consumes nothing more.
// Thread safety: one thread at a time.
class ZlibInflater final : public ZlibTransformer<> {
 public:
  ZlibInflater() = default;

  // kResultOk while inflate makes progress or has reached the stream end;
  // kResultFalse for corrupt data, a preset dictionary, lack of memory, a
  // call that can make no progress (input exhausted before the stream end,
  // or no output space), or when not open.
  tresult transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) override;
  // Ends the stream; kResultOk.
  tresult close() override;

 private:
  ~ZlibInflater() override;
  int initialise() override { return inflateInit2(&stream_, windowBits_); }
  int end() override { return inflateEnd(&stream_); }
  void resetStream() override { inflateReset(&stream_); }
};

}  // namespace ryx

#endif  // RYXTEXT_TRANSFORM_ZLIB_INFLATER_H_
