// ZlibDeflater: compresses into zlib, gzip or raw deflate data.
#ifndef RYXTEXT_TRANSFORM_ZLIB_DEFLATER_H_
#define RYXTEXT_TRANSFORM_ZLIB_DEFLATER_H_

#include "transform/zlib_transformer.h"

namespace ryx {

// deflate over the caller's buffers: Z_NO_FLUSH while more input may come,
// Z_FINISH once finish is set, until a call produces nothing.
// Thread safety: one thread at a time.
class ZlibDeflater final : public ZlibTransformer<ICompressionLevel> {
 public:
  ZlibDeflater() = default;

  // kResultOk whatever deflate makes of the buffers; kResultFalse when the
  // deflater is not open or zlib finds its state unusable (Z_STREAM_ERROR,
  // as after the stream end without finish).
  tresult transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) override;
  // deflateEnd's code (Z_OK is kResultOk; Z_DATA_ERROR when the stream was
  // not finished; Z_STREAM_ERROR when not open).
  tresult close() override;
  tresult setCompressionLevel(float level) override;

  // The zlib level the next open uses (0 to 9).
  int zlibLevel() const;

 private:
  ~ZlibDeflater() override;
  int initialise() override;
  int end() override { return deflateEnd(&stream_); }
  void resetStream() override { deflateReset(&stream_); }

  float level_ = 1.0f;  // 0 <= level_ <= 1
};

}  // namespace ryx

#endif  // RYXTEXT_TRANSFORM_ZLIB_DEFLATER_H_
