#include "transform/base_n_decoder.h"

#include "platform/base64_vector.h"

namespace ryx {
namespace {

// The whole-group loop, unrolled for each variant. Returns the groups
// decoded; it stops before the first group that holds anything but values
// (padding, white space, a bad character), which the caller takes apart.
template <int Bits, int Bytes, int Characters>
uint32_t decodeGroups(const uint8_t* in, uint8_t* out, uint32_t groups, const uint8_t* classes) {
  uint32_t g = 0;
  for (; g < groups; ++g, in += Characters, out += Bytes) {
    uint64_t value = 0;
    uint8_t marks = 0;
    for (int k = 0; k < Characters; ++k) {
      uint8_t c = classes[in[k]];
      marks |= c;
      value = value << Bits | c;
    }
    if (marks & kBaseNMarkBits) break;
    for (int j = 0; j < Bytes; ++j) out[j] = static_cast<uint8_t>(value >> ((Bytes - 1 - j) * 8));
  }
  return g;
}

uint32_t decodeGroups(const BaseNAlphabet& alphabet, const uint8_t* in, uint8_t* out, uint32_t groups) {
  switch (alphabet.bitsPerCharacter) {
    case 4:
      return decodeGroups<4, 1, 2>(in, out, groups, alphabet.classes);
    case 5:
      return decodeGroups<5, 5, 8>(in, out, groups, alphabet.classes);
    default: {
      // The vector path takes the bulk up to the first block with anything
      // but values; the scalar loop goes on from there.
      uint32_t done = alphabet.vectorBase64 ? platform::decodeBase64Groups(in, out, groups) : 0;
      return done + decodeGroups<6, 3, 4>(in + 4 * done, out + 3 * done, groups - done, alphabet.classes);
    }
  }
}

// A caller's count as a position inside a buffer of `size` bytes.
uint32_t cursor(int32_t count, uint32_t size) {
  if (count <= 0) return 0;
  return static_cast<uint32_t>(count) < size ? static_cast<uint32_t>(count) : size;
}

// The counts are int32; larger buffers are used up to that limit.
uint32_t usable(uint32_t size) { return size < 0x7FFFFFFFu ? size : 0x7FFFFFFFu; }

}  // namespace

BaseNDecoder* BaseNDecoder::create(const UID& classId) {
  const BaseNAlphabet* alphabet = findBaseNAlphabet(classId);
  if (!alphabet) return nullptr;
  return new (std::nothrow) BaseNDecoder(*alphabet);
}

bool BaseNDecoder::decodeGroup(int32_t count) {
  const int32_t bits = alphabet_.bitsPerCharacter;
  int32_t byteCount = alphabet_.bytesPerGroup;
  uint64_t value = 0;
  for (int32_t i = 0; i < alphabet_.charactersPerGroup; ++i) {
    uint8_t c = i < count ? characters_[i] : kBaseNPadding;
    if (c == kBaseNPadding) {
      // The first padding character ends the group's data.
      if (byteCount == alphabet_.bytesPerGroup) byteCount = bits * i / 8;
      c = 0;
    }
    value = value << bits | c;
  }
  for (int32_t j = 0; j < alphabet_.bytesPerGroup; ++j)
    bytes_[j] = static_cast<uint8_t>(value >> ((alphabet_.bytesPerGroup - 1 - j) * 8));
  characterFill_ = 0;
  byteCount_ = pending_ = byteCount;
  return byteCount > 0;
}

tresult BaseNDecoder::transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) {
  if (!buffers || !consumed || !produced) return kInvalidArgument;
  if (failed_) return kResultFalse;
  const uint32_t inputSize = buffers->input ? usable(buffers->inputSize) : 0;
  const uint32_t outputSize = buffers->output ? usable(buffers->outputSize) : 0;
  const auto bytesPerGroup = static_cast<uint32_t>(alphabet_.bytesPerGroup);
  const auto charactersPerGroup = static_cast<uint32_t>(alphabet_.charactersPerGroup);
  uint32_t in = cursor(*consumed, inputSize), out = cursor(*produced, outputSize);
  tresult result = kResultOk;
  for (;;) {
    while (pending_ > 0 && out < outputSize) buffers->output[out++] = bytes_[byteCount_ - pending_--];
    if (pending_ > 0) break;
    if (characterFill_ == 0) {
      uint32_t groups = (inputSize - in) / charactersPerGroup;
      uint32_t room = (outputSize - out) / bytesPerGroup;
      if (room < groups) groups = room;
      if (groups > 0) {
        groups = decodeGroups(alphabet_, buffers->input + in, buffers->output + out, groups);
        in += groups * charactersPerGroup;
        out += groups * bytesPerGroup;
      }
    }
    if (in == inputSize) {
      if (!buffers->finish || characterFill_ == 0) break;
      if (!decodeGroup(characterFill_)) {
        result = kResultFalse;
        break;
      }
      continue;
    }
    const uint8_t c = alphabet_.classes[buffers->input[in]];
    if (c == kBaseNWhiteSpace) {
      ++in;
      continue;
    }
    if (c == kBaseNInvalid) {
      result = kResultFalse;
      break;
    }
    characters_[characterFill_++] = c;
    ++in;
    if (static_cast<uint32_t>(characterFill_) == charactersPerGroup && !decodeGroup(characterFill_)) {
      result = kResultFalse;
      break;
    }
  }
  if (result != kResultOk) failed_ = true;
  *consumed = static_cast<int32_t>(in);
  *produced = static_cast<int32_t>(out);
  return result;
}

}  // namespace ryx
