// BaseNEncoder: bytes to Base16, Base32 or Base64 characters (RFC 4648).
#ifndef RYXTEXT_TRANSFORM_BASE_N_ENCODER_H_
#define RYXTEXT_TRANSFORM_BASE_N_ENCODER_H_

#include <ryxtext/encoding.h>

#include "codecs/data_transformer.h"
#include "transform/base_n_alphabet.h"

namespace ryx {

// Encodes as many whole groups per transform call as input and output
// allow, straight from the caller's input; only a group split across calls
// passes through the group buffer. Output space smaller than one group is
// left unwritten: the group waits for room. With finish set, a last partial
// group is written with "=" padding.
// Thread safety: one thread at a time.
class BaseNEncoder final : public DataTransformer<> {
 public:
  // A new encoder (one reference) for a Base-N class identifier; null when
  // the identifier is not one or memory runs out.
  static BaseNEncoder* create(const UID& classId);

  // Adds to *consumed and *produced, which also give where in the input and
  // output this call starts (the caller normally sets them to 0).
  tresult transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) override;

 private:
  explicit BaseNEncoder(const BaseNAlphabet& alphabet) : alphabet_(alphabet) {}
  ~BaseNEncoder() override = default;
  // Writes the group's characters at `out`; characters that start at or
  // past `validBits` are padding.
  void writeGroup(uint8_t* out, int32_t validBits);

  const BaseNAlphabet& alphabet_;
  uint8_t group_[8] = {};  // bytes of a group split across calls; [fill_, bytesPerGroup) are 0
  int32_t fill_ = 0;       // 0 <= fill_ < bytesPerGroup between calls
};

}  // namespace ryx

#endif  // RYXTEXT_TRANSFORM_BASE_N_ENCODER_H_
