// CreateDataTransformer: the zlib deflater and inflater and the Base-N
// coders, chosen by class identifier and mode.
#include <ryxtext/transform.h>

#include "transform/base_n_decoder.h"
#include "transform/base_n_encoder.h"
#include "transform/zlib_deflater.h"
#include "transform/zlib_inflater.h"

RYXTEXT_API IDataTransformer* CreateDataTransformer(const UID* classId, int32_t mode) {
  using namespace ryx;
  if (!classId || (mode != kTransformEncode && mode != kTransformDecode)) return nullptr;
  if (*classId == kZlibTransformerClass) {
    if (mode == kTransformEncode) return new (std::nothrow) ZlibDeflater();
    return new (std::nothrow) ZlibInflater();
  }
  if (mode == kTransformEncode) return BaseNEncoder::create(*classId);
  return BaseNDecoder::create(*classId);
}
