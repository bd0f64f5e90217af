// The zlib transformers' common part: one zlib stream allocating from the
// library heap, opened, reset and ended by the deflater or inflater.
#ifndef RYXTEXT_TRANSFORM_ZLIB_TRANSFORMER_H_
#define RYXTEXT_TRANSFORM_ZLIB_TRANSFORMER_H_

#include <ryxtext/encoding.h>
#include <ryxtext/transform.h>
#include <string.h>
#include <zlib.h>

#include "codecs/data_transformer.h"

namespace ryx {

// zlib's allocation hooks, leading to the library heap. A refused block is
// Z_NULL, which zlib reports as Z_MEM_ERROR.
voidpf zlibAllocate(voidpf opaque, uInt items, uInt size);
void zlibFree(voidpf opaque, voidpf block);

// The base of ZlibDeflater and ZlibInflater; `Extra...` are the further
// interfaces of the class. Invariant: stream_ holds zlib state exactly
// while isOpen_ is set. The destructor ends a stream still open, so that
// releasing an open transformer leaks nothing.
// Thread safety: one thread at a time.
template <class... Extra>
class ZlibTransformer : public DataTransformer<IZlibSettings, Extra...> {
 public:
  // Closes a run still open, then starts a new zlib stream with the current
  // settings: kResultOk, or kResultFalse when zlib refuses them or memory.
  tresult open(int32_t, int32_t) override {
    if (isOpen_) this->close();
    memset(&stream_, 0, sizeof stream_);
    stream_.zalloc = zlibAllocate;
    stream_.zfree = zlibFree;
    stream_.opaque = Z_NULL;
    isOpen_ = initialise() == Z_OK;
    return isOpen_ ? kResultOk : kResultFalse;
  }
  void reset() override {
    if (isOpen_) resetStream();
  }

  int32_t getMaxWindowBits() override { return MAX_WBITS; }
  tresult setWindowBits(int32_t bits) override {
    windowBits_ = bits;
    return kResultOk;
  }

 protected:
  ZlibTransformer() = default;
  ~ZlibTransformer() override = default;  // the final class ends an open stream

  // deflateInit2 or inflateInit2 with the settings; zlib's result.
  virtual int initialise() = 0;
  // deflateEnd or inflateEnd; zlib's result.
  virtual int end() = 0;
  // deflateReset or inflateReset.
  virtual void resetStream() = 0;

  // Points the stream at the caller's buffers, each limited to what an
  // int32 count can report.
  void attach(const TransformBuffers& buffers) {
    stream_.next_in = const_cast<Bytef*>(buffers.input);
    stream_.avail_in = buffers.input ? limit(buffers.inputSize) : 0;
    stream_.next_out = buffers.output;
    stream_.avail_out = buffers.output ? limit(buffers.outputSize) : 0;
  }
  // The counts of the call after zlib has run on the attached buffers.
  void report(const TransformBuffers& buffers, int32_t* consumed, int32_t* produced) const {
    *consumed = buffers.input ? static_cast<int32_t>(limit(buffers.inputSize) - stream_.avail_in) : 0;
    *produced = buffers.output ? static_cast<int32_t>(limit(buffers.outputSize) - stream_.avail_out) : 0;
  }

  z_stream stream_ = {};
  bool isOpen_ = false;
  int32_t windowBits_ = MAX_WBITS;

 private:
  static uInt limit(uint32_t size) { return size < 0x7FFFFFFFu ? size : 0x7FFFFFFFu; }
};

}  // namespace ryx

#endif  // RYXTEXT_TRANSFORM_ZLIB_TRANSFORMER_H_
