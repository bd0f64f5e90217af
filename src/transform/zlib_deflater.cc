/*
 * Runs one zlib deflate stream over the caller's buffers: each transform attaches them, calls
 * deflate once and takes both counts from the space and input left over. The level is read only
 * when a stream is initialised, so a change leaves an open stream as it is.
 */
#include "transform/zlib_deflater.h"

namespace ryx {

ZlibDeflater::~ZlibDeflater() {
  if (isOpen_) end();
}

// 0.5 gives 4.5 + 0.5, so 5; 1.0 gives 9.5, cut to 9.
int ZlibDeflater::zlibLevel() const {
  // Rounded half away from zero; level_ is never negative.
  return static_cast<int>(level_ * 9.0f + 0.5f);
}

int ZlibDeflater::initialise() {
  return deflateInit2(&stream_, zlibLevel(), Z_DEFLATED, windowBits_, 8, Z_DEFAULT_STRATEGY);
}

tresult ZlibDeflater::setCompressionLevel(float level) {
  // Written so that NaN, which fails every comparison, lands on 0.
  if (level > 1.0f)
    level_ = 1.0f;
  else if (level > 0.0f)
    level_ = level;
  else
    level_ = 0.0f;
  return kResultOk;
}

tresult ZlibDeflater::transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) {
  if (!buffers || !consumed || !produced) return kInvalidArgument;
  if (!isOpen_) {
    *consumed = *produced = 0;
    return kResultFalse;
  }
  attach(*buffers);
  int status = deflate(&stream_, buffers->finish ? Z_FINISH : Z_NO_FLUSH);
  report(*buffers, consumed, produced);
  return status == Z_STREAM_ERROR ? kResultFalse : kResultOk;
}

tresult ZlibDeflater::close() {
  int status = deflateEnd(&stream_);
  isOpen_ = false;
  return status;
}

}  // namespace ryx
