/*
 * Turns bytes into Base-N characters by two routes that share one output position. Whole groups go
 * straight from the caller's input through encodeGroups; bytes that cannot go that way collect in
 * group_ and leave through writeGroup. transform alternates between the two until input or room
 * runs out, and group_ and fill_ carry the remainder into the next call. A caller therefore has to
 * keep the same encoder for one text and end with finish set, or the last bytes stay inside.
 */
#include "transform/base_n_encoder.h"

#include <string.h>

#include "platform/base64_vector.h"

namespace ryx {
namespace {

// The whole-group loop, unrolled for each variant: a group is read as one
// big-endian number and cut into characters from the top.
template <int Bits, int Bytes, int Characters>
void encodeGroups(const uint8_t* in, uint8_t* out, uint32_t groups, const char* alphabet) {
  constexpr uint64_t kMask = (uint64_t{1} << Bits) - 1;
  for (uint32_t g = 0; g < groups; ++g, in += Bytes, out += Characters) {
    uint64_t value = 0;
    for (int j = 0; j < Bytes; ++j) value = value << 8 | in[j];
    for (int k = 0; k < Characters; ++k)
      out[k] = static_cast<uint8_t>(alphabet[(value >> ((Characters - 1 - k) * Bits)) & kMask]);
  }
}

void encodeGroups(const BaseNAlphabet& alphabet, const uint8_t* in, uint8_t* out, uint32_t groups) {
  switch (alphabet.bitsPerCharacter) {
    case 4:
      return encodeGroups<4, 1, 2>(in, out, groups, alphabet.alphabet);
    case 5:
      return encodeGroups<5, 5, 8>(in, out, groups, alphabet.alphabet);
    default: {
      // The vector path takes the bulk; the scalar loop the groups it leaves.
      uint32_t done = alphabet.vectorBase64 ? platform::encodeBase64Groups(in, out, groups) : 0;
      // Each group done moves the input by 3 bytes and the output by 4 characters, so the scalar
      // loop resumes exactly behind the vector path.
      return encodeGroups<6, 3, 4>(in + 3 * done, out + 4 * done, groups - done, alphabet.alphabet);
    }
  }
}

// A caller's count as a position inside a buffer of `size` bytes.
uint32_t cursor(int32_t count, uint32_t size) {
  // Clamping to 0..size keeps the later subtractions inputSize - in and outputSize - out from
  // wrapping around.
  if (count <= 0) return 0;
  return static_cast<uint32_t>(count) < size ? static_cast<uint32_t>(count) : size;
}

// The counts are int32; larger buffers are used up to that limit.
uint32_t usable(uint32_t size) { return size < 0x7FFFFFFFu ? size : 0x7FFFFFFFu; }

}  // namespace

BaseNEncoder* BaseNEncoder::create(const UID& classId) {
  const BaseNAlphabet* alphabet = findBaseNAlphabet(classId);
  if (!alphabet) return nullptr;
  return new (std::nothrow) BaseNEncoder(*alphabet);
}

// For Base64 with the single byte 0x4D, value is 0x4D0000 and validBits is 8: k = 0 gives 19 (T),
// k = 1 gives 16 (Q), and k = 2 starts at bit 12, so the result is "TQ==".
void BaseNEncoder::writeGroup(uint8_t* out, int32_t validBits) {
  const int32_t bits = alphabet_.bitsPerCharacter;
  uint64_t value = 0;
  for (int32_t j = 0; j < alphabet_.bytesPerGroup; ++j) value = value << 8 | group_[j];
  const uint64_t mask = (uint64_t{1} << bits) - 1;
  for (int32_t k = 0; k < alphabet_.charactersPerGroup; ++k) {
    if (k * bits >= validBits) {
      out[k] = '=';
      continue;
    }
    out[k] =
        static_cast<uint8_t>(alphabet_.alphabet[(value >> ((alphabet_.charactersPerGroup - 1 - k) * bits)) & mask]);
  }
}

tresult BaseNEncoder::transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) {
  if (!buffers || !consumed || !produced) return kInvalidArgument;
  const uint32_t inputSize = buffers->input ? usable(buffers->inputSize) : 0;
  const uint32_t outputSize = buffers->output ? usable(buffers->outputSize) : 0;
  const auto bytesPerGroup = static_cast<uint32_t>(alphabet_.bytesPerGroup);
  const auto charactersPerGroup = static_cast<uint32_t>(alphabet_.charactersPerGroup);
  uint32_t in = cursor(*consumed, inputSize), out = cursor(*produced, outputSize);
  for (;;) {
    // Bytes held in group_ precede the rest of the input, so the direct route is open only when
    // none are waiting.
    if (fill_ == 0) {
      uint32_t groups = (inputSize - in) / bytesPerGroup;
      uint32_t room = (outputSize - out) / charactersPerGroup;
      if (room < groups) groups = room;
      if (groups > 0) {
        encodeGroups(alphabet_, buffers->input + in, buffers->output + out, groups);
        in += groups * bytesPerGroup;
        out += groups * charactersPerGroup;
      }
    }
    while (static_cast<uint32_t>(fill_) < bytesPerGroup && in < inputSize) group_[fill_++] = buffers->input[in++];
    // Never true for Base16, whose one-byte group cannot be partial.
    const bool last = buffers->finish && in == inputSize && fill_ > 0 && static_cast<uint32_t>(fill_) < bytesPerGroup;
    if (static_cast<uint32_t>(fill_) < bytesPerGroup && !last) break;
    // The waiting bytes already count as consumed: 3 Base64 bytes with room for 2 characters
    // report 3 consumed and 0 produced.
    if (outputSize - out < charactersPerGroup) break;  // the group waits for room
    writeGroup(buffers->output + out, last ? 8 * fill_ : 8 * alphabet_.bytesPerGroup);
    out += charactersPerGroup;
    fill_ = 0;
    // writeGroup reads the whole group, so a stale byte would leak into the last character before
    // the padding.
    memset(group_, 0, sizeof group_);
    if (last) break;
  }
  *consumed = static_cast<int32_t>(in);
  *produced = static_cast<int32_t>(out);
  return kResultOk;
}

}  // namespace ryx
