// DataTransformer: the base of the library's byte transformers (the text
// codecs, the Base-N coders and the zlib transformers).
#ifndef RYXTEXT_CODECS_DATA_TRANSFORMER_H_
#define RYXTEXT_CODECS_DATA_TRANSFORMER_H_

#include <ryxtext/encoding.h>

#include "core/object.h"

namespace ryx {

// The block sizes every transformer asks for, and open, close and reset
// that do nothing, for the transformers whose state needs no set-up (those
// with a run to start or end override them). `Extra...` are the further
// interfaces of the class, answered after IDataTransformer.
// Thread safety: one thread at a time; only the reference count is atomic.
template <class... Extra>
class DataTransformer : public ObjectImpl<IDataTransformer, Extra...> {
 public:
  // Bytes per buffer the transform stream allocates for either side.
  static constexpr int32_t kBlockSize = 16384;

  tresult getBufferSizes(int32_t* inputSize, int32_t* outputSize) override {
    if (inputSize) *inputSize = kBlockSize;
    if (outputSize) *outputSize = kBlockSize;
    return kResultOk;
  }
  tresult open(int32_t, int32_t) override { return kResultOk; }
  tresult close() override { return kResultOk; }
  void reset() override {}

 protected:
  DataTransformer() = default;
  ~DataTransformer() override = default;
};

}  // namespace ryx

#endif  // RYXTEXT_CODECS_DATA_TRANSFORMER_H_
