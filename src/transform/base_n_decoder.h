// BaseNDecoder: Base16, Base32 or Base64 characters (RFC 4648) to bytes.
#ifndef RYXTEXT_TRANSFORM_BASE_N_DECODER_H_
#define RYXTEXT_TRANSFORM_BASE_N_DECODER_H_

#include <ryxtext/encoding.h>

#include "codecs/data_transformer.h"
#include "transform/base_n_alphabet.h"

namespace ryx {

// Decodes as many whole groups per transform call as input and output
// allow, straight from the caller's input; a group split across calls, one
// holding padding or white space, and bytes that did not fit the output go
// through the group buffers. CR, LF, tab and space are skipped; any other
// character outside the alphabet fails the call (kResultFalse) before it is
// consumed, as does a group whose characters carry no whole byte ("A===",
// or a lone last character). With finish set, a last group without its
// padding is decoded. After a failure every call fails and does nothing.
// Thread safety: one thread at a time.
class BaseNDecoder final : public DataTransformer<> {
 public:
  // A new decoder (one reference) for a Base-N class identifier; null when
  // the identifier is not one or memory runs out.
  static BaseNDecoder* create(const UID& classId);

  // Adds to *consumed and *produced, which also give where in the input and
  // output this call starts (the caller normally sets them to 0).
  tresult transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) override;

 private:
  explicit BaseNDecoder(const BaseNAlphabet& alphabet) : alphabet_(alphabet) {}
  ~BaseNDecoder() override = default;
  // Decodes the first `count` entries of characters_, the rest taken as
  // padding, into bytes_; false when the group yields no byte.
  bool decodeGroup(int32_t count);

  const BaseNAlphabet& alphabet_;
  uint8_t characters_[8] = {};  // classes (values or kBaseNPadding) of a group split across calls
  int32_t characterFill_ = 0;   // 0 <= characterFill_ < charactersPerGroup between calls
  uint8_t bytes_[8] = {};       // the last decoded group
  int32_t byteCount_ = 0;       // bytes that group yields
  int32_t pending_ = 0;         // of those, not yet handed out: bytes_[byteCount_ - pending_] is next
  bool failed_ = false;
};

}  // namespace ryx

#endif  // RYXTEXT_TRANSFORM_BASE_N_DECODER_H_
