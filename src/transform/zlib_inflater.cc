#include "transform/zlib_inflater.h"

#include <string.h>

#include "core/heap.h"

namespace ryx {

ZlibInflater::~ZlibInflater() {
  if (isOpen_) end();
  heap::free(stage_);
}

int ZlibInflater::initialise() {
  clearStage();
  return inflateInit2(&stream_, windowBits_);
}

void ZlibInflater::resetStream() {
  clearStage();
  inflateReset(&stream_);
}

void ZlibInflater::clearStage() {
  stageAt_ = stageEnd_ = held_ = 0;
  ended_ = false;
  failure_.reset();
}

tresult ZlibInflater::transformDirect(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) {
  attach(*buffers);
  int status = inflate(&stream_, Z_NO_FLUSH);
  report(*buffers, consumed, produced);
  return status == Z_OK || status == Z_STREAM_END ? kResultOk : kResultFalse;
}

tresult ZlibInflater::transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) {
  if (!buffers || !consumed || !produced) return kInvalidArgument;
  if (!isOpen_) {
    *consumed = *produced = 0;
    return kResultFalse;
  }
  if (!stage_ && failure_.ok()) {
    // Taken on first use: an inflater that never runs costs no block. A
    // refusal is lack of memory, as zlib's own would be.
    stage_ = static_cast<uint8_t*>(heap::allocate(kStageSize));
    failure_.check(stage_ != nullptr);
  }
  if (!stage_) {
    *consumed = *produced = 0;
    return kResultFalse;
  }
  const uint8_t* input = buffers->input;
  uint32_t inputSize = input ? (buffers->inputSize < 0x7FFFFFFFu ? buffers->inputSize : 0x7FFFFFFFu) : 0;
  uint8_t* output = buffers->output;
  uint32_t room = output ? (buffers->outputSize < 0x7FFFFFFFu ? buffers->outputSize : 0x7FFFFFFFu) : 0;
  if (room == 0) {
    // No space: inflate itself answers when nothing is staged (it may still
    // read a header); staged output cannot move, so no progress.
    if (stageAt_ == stageEnd_ && held_ == 0) return transformDirect(buffers, consumed, produced);
    *consumed = *produced = 0;
    return kResultFalse;
  }
  // The held-back byte is the first one handed again; a caller that does not
  // hand it again gets it counted all the same once the stage is empty.
  uint32_t taken = held_ < inputSize ? held_ : inputSize;  // input reported consumed so far
  uint32_t skip = taken;
  uint32_t handed = 0;
  for (;;) {
    if (stageAt_ < stageEnd_) {
      uint32_t n = stageEnd_ - stageAt_ < room - handed ? stageEnd_ - stageAt_ : room - handed;
      memcpy(output + handed, stage_ + stageAt_, n);
      handed += n;
      stageAt_ += n;
      if (stageAt_ < stageEnd_) break;  // the caller's space is full
    }
    held_ = 0;
    if (handed == room || ended_ || failure_.failed()) break;
    stream_.next_in = const_cast<Bytef*>(input ? input + skip : nullptr);
    stream_.avail_in = inputSize - skip;
    stream_.next_out = stage_;
    stream_.avail_out = kStageSize;
    int status = inflate(&stream_, Z_NO_FLUSH);
    uint32_t took = inputSize - skip - stream_.avail_in;
    skip += took;
    taken = skip;
    stageAt_ = 0;
    stageEnd_ = kStageSize - stream_.avail_out;
    if (status == Z_STREAM_END) ended_ = true;
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) failure_.fail();
    if (stageEnd_ == 0 && took == 0) break;  // inflate can do nothing more with this input
  }
  if (stageAt_ < stageEnd_ && taken > 0) {
    held_ = 1;
    --taken;
  }
  *consumed = static_cast<int32_t>(taken);
  *produced = static_cast<int32_t>(handed);
  if (failure_.failed() && stageAt_ == stageEnd_) return kResultFalse;
  if (ended_) return kResultOk;
  return handed > 0 || taken > 0 ? kResultOk : kResultFalse;
}

tresult ZlibInflater::close() {
  if (isOpen_) inflateEnd(&stream_);
  isOpen_ = false;
  clearStage();
  return kResultOk;
}

}  // namespace ryx
