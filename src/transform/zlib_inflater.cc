#include "transform/zlib_inflater.h"

namespace ryx {

ZlibInflater::~ZlibInflater() {
  if (isOpen_) end();
}

tresult ZlibInflater::transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) {
  if (!buffers || !consumed || !produced) return kInvalidArgument;
  if (!isOpen_) {
    *consumed = *produced = 0;
    return kResultFalse;
  }
  attach(*buffers);
  int status = inflate(&stream_, Z_NO_FLUSH);
  report(*buffers, consumed, produced);
  return status == Z_OK || status == Z_STREAM_END ? kResultOk : kResultFalse;
}

tresult ZlibInflater::close() {
  if (isOpen_) inflateEnd(&stream_);
  isOpen_ = false;
  return kResultOk;
}

}  // namespace ryx
